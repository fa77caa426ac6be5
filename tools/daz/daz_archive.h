// The archive tool's library: writes, reads and checks korvalin.daz style
// archives (zip files of the engine's restricted layout, scrambled with the
// archive key). Used by the daz program and by the file tests to make their
// fixtures.
//
// Writing is deterministic: members in byte order of their names, fixed
// dates, each member stored or deflated, whichever is smaller (music streams
// are always stored, see daz_MustStore).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct daz_Member {
    std::string name; // "/" separated, no leading "/"
    std::vector<uint8_t> data;
};

// How a member is written: the smaller of the two (the default), or forced.
enum daz_eMethod { daz_METHOD_BEST, daz_METHOD_STORE, daz_METHOD_DEFLATE };

// Members the engine must be able to seek in are always stored, even when
// deflate would save a few bytes: the music streams (".ogg") are rewound and
// repositioned by the Ogg decoder, and only stored members can seek.
bool daz_MustStore(const std::string& name);

struct daz_Entry {
    std::string name;
    uint32_t crc = 0;
    uint32_t size = 0;
    uint32_t csize = 0;
    uint16_t method = 0;
    uint32_t offset = 0; // of the local header
    uint32_t data = 0;   // of the member's data
};

// Builds the plain (unscrambled) archive of the members, in the given order.
// false with a reason in err for names or sizes the layout cannot hold.
bool daz_Build(const std::vector<daz_Member>& members, std::vector<uint8_t>& out, std::string& err,
               daz_eMethod method = daz_METHOD_BEST);

// Combines bytes with the key from archive offset `offset` on; the same call
// scrambles and descrambles.
void daz_Scramble(uint8_t* data, size_t size, const char* key, size_t offset = 0);

// Every regular file below folder, names relative to it, sorted by name.
bool daz_Collect(const std::string& folder, std::vector<daz_Member>& members, std::string& err);

// pack: folder -> scrambled archive file.
bool daz_Pack(const std::string& folder, const std::string& archive, std::string& err);

// Reads a plain archive's directory and checks that it has the restricted
// layout exactly. false with the first fault in err.
bool daz_ReadDirectory(const std::vector<uint8_t>& plain, std::vector<daz_Entry>& entries,
                       std::string& err);

// A member's bytes decoded from the plain archive (CRC not checked here).
bool daz_Unpack(const std::vector<uint8_t>& plain, const daz_Entry& e, std::vector<uint8_t>& out,
                std::string& err);

// Reads the whole file and descrambles it.
bool daz_Load(const std::string& archive, std::vector<uint8_t>& plain, std::string& err);

// True when name may be written below a folder: relative, no empty, "." or
// ".." component, at most 256 bytes. A backslash is an ordinary character of
// a file name here, as it is in the archive.
bool daz_SafeName(const std::string& name);

// Writes data as folder/name, creating folders on the way, never following a
// symbolic link and never leaving folder.
bool daz_WriteBelow(const std::string& folder, const std::string& name,
                    const std::vector<uint8_t>& data, std::string& err);

// Makes the folder folder/name (a folder entry, "name/"), with the same
// rules as daz_WriteBelow.
bool daz_MakeFolderBelow(const std::string& folder, const std::string& name, std::string& err);

// Extracts one member below folder: its data decoded and checked against its
// CRC-32 (a damaged member is not written), a folder entry made as a folder.
bool daz_Extract(const std::vector<uint8_t>& plain, const daz_Entry& e, const std::string& folder,
                 std::string& err);

// Reads every member through the engine's own stream stack (file device,
// descrambler, zip module) and compares its size and CRC-32 with the
// directory. archive_name is relative to the engine's base directory. Problems
// are appended to report, one line each; true when there were none.
bool daz_CheckThroughEngine(const std::string& archive_name, const std::vector<daz_Entry>& entries,
                            std::vector<std::string>& report);
