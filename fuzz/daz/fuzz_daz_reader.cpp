// The archive tool's own reader (tools/daz): arbitrary bytes as a scrambled
// archive, descrambled, its directory read and checked against the restricted
// layout, every member decoded, and extracted below a scratch folder (names
// that would leave it refused, damaged members not written). Whatever the
// reader accepts, the engine's own stack must read the same: each member that
// the tool extracts is read again through the zip module and must come back
// with the same bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "file/qxfile_zip.h"
#include "fuzz/fuzz_files.h"
#include "tests/file/memdev.h"
#include "tools/daz/daz_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> plain(data, data + size);
    daz_Scramble(plain.data(), plain.size(), qxfile_archive_key);  // the same operation undoes it
    std::vector<daz_Entry> entries;
    std::string err;
    if (!daz_ReadDirectory(plain, entries, err)) return 0;
    const std::string out = fuzzfiles::folder() + "x";
    mkdir(out.c_str(), 0755);

    std::vector<uint8_t> scrambled(data, data + size);
    CStream* head = new CStream(new CdevMemory(scrambled));
    head->push(new CModZipfile(), STREAM_PUSH_BASE);
    CDecoderModule* dec = new CDecoderModule();
    dec->SetMagic(qxfile_archive_key);
    head->push(dec, STREAM_PUSH_BASE);

    std::map<std::string, int> uses;
    for (const daz_Entry& e : entries) uses[e.name]++;
    for (const daz_Entry& e : entries) {
        std::vector<uint8_t> bytes;
        daz_Unpack(plain, e, bytes, err);
        if (!daz_Extract(plain, e, out, err)) continue;
        // A name listed twice is the engine's last one; folders are no files.
        if (e.name.empty() || e.name.back() == '/' || uses[e.name] > 1 || e.size > (16u << 20)) continue;
        // Extracted, so decoded with the right CRC: the engine agrees.
        if (head->ioCtl("OPEN", (void*)e.name.c_str()) != 0) abort();
        std::vector<uint8_t> again(e.size + 1);
        int got = e.size ? head->read(again.data(), (int)e.size) : 0;
        if (got != (int)e.size) abort();
        again.resize(e.size);
        if (daz_Unpack(plain, e, bytes, err) && bytes != again) abort();
    }
    while (CStreamModule* m = head->pop()) delete m;
    delete head;
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    return 0;
}
