// The zip module: turns an archive file into a set of named files.
//
// It sits above the device (and above the descrambler) in the archive stream
// that qxfile_OpenStream(10000, name) builds. It reads the archive's central
// directory once, selects an entry by name on "OPEN" and delivers the entry's
// bytes on read: stored entries are copied (and can be repositioned), deflated
// ones are decoded front to back in windows of 32 KiB. Everything it reads
// from the archive it reads through the module below, so it only ever sees
// descrambled bytes.
//
// The archives it reads have a restricted layout (written by tools/daz): no
// archive comment, no extra fields, no data descriptors, the members' data back
// to back from offset 0 in directory order, names of at most 256 bytes without
// a leading "/", methods 0 (stored) and 8 (deflated). Damaged archives fail
// with return codes; nothing here reads outside its buffers or allocates more
// than the archive can justify.
//
// Every member is checked against the CRC-32 of its directory record as its
// bytes are delivered, in the order of the member from its first byte on. A
// member read front to back without repositioning (a whole file loaded at
// once, a sound, a picture, a script) is checked before the read that
// delivers its last byte returns: on a mismatch that read fails like damaged
// data, so no caller ever uses the bytes. A member whose reader repositions it
// (a streamed music file) is checked once its bytes have been read through
// from the start once; a mismatch is then reported but reading goes on. Both
// name the member and say "CRC-32 mismatch" in the trace and in debug.log.
// "CRCOK" answers 0 once the selected member has been read through and has
// matched (qxfile_LoadToMemChecked asks it).
#pragma once
#include "file/qxfile.h"

struct z_stream_s;

// One directory record. The list runs in reverse directory order, so a lookup
// that takes the first match finds the entry listed last.
struct sZIPENTRY {
    char* name;
    unsigned int crc;   // CRC-32 of the uncompressed data
    int offset;         // of the local header, computed from the layout
    int size;           // uncompressed
    int csize;          // compressed
    unsigned short method;
    int datastart;      // header length, known once the entry has been opened
    sZIPENTRY* next;
};

// Result codes beside 0 and -1.
enum {
    qxfile_ZIP_ERR_ALLOC = 794,  // a buffer could not be allocated
    qxfile_ZIP_ERR_METHOD = 842, // neither stored nor deflated
    qxfile_ZIP_ERR_DATA = -417,  // the entry's data is damaged or cut short
};

class CModZipfile : public CStreamModule {
public:
    enum { INBUF_SIZE = 32832, INPIECE = 32768, WINDOW = 32768, MAX_NAME = 256 };

    CModZipfile();
    ~CModZipfile() override;
    // With no entry selected, reads go to the module below (raw archive bytes).
    int read(void* buf, int n) override;
    int ioCtl(const char* cmd, void* arg) override;
    CStreamModule* Clone() override; // a new, empty module

    // Reads the directory through the module below if it has not been read yet:
    // 0 when it holds at least one entry, else -1.
    int ReadDirectory();
    // The directory list (reverse directory order), null until read.
    const sZIPENTRY* GetDirectory() const { return m_dir; }
    const sZIPENTRY* GetSelected() const { return m_entry; }

private:
    int BuildDirectory();
    void FreeDirectory();
    const sZIPENTRY* Find(const char* name) const;
    int Open(const char* name);
    void Close();
    int InitUnzip();
    int Fill();                          // refills the input buffer from below
    int Inflate(unsigned char* dst, int len, int* produced);
    int ReadStored(unsigned char* dst, int n);
    int ReadDeflated(unsigned char* dst, int n);
    int Seek(long long pos);
    // Adds the bytes just delivered at position at to the member's CRC; false
    // when they complete a member that was read whole and does not match.
    bool CheckCrc(const unsigned char* buf, int at, int n);
    void ReportCrc() const;

    sZIPENTRY* m_dir;
    int m_dirsize; // archive offset of the directory: no entry's data may reach past it
    sZIPENTRY* m_entry;

    unsigned char* m_in;  // input buffer
    int m_inpos, m_infill;
    long long m_taken;    // entry bytes taken from below (header included)
    long long m_limit;    // compressed size + header length
    unsigned char* m_out; // output window
    int m_outpos, m_outfill;
    int m_position;       // bytes of the entry delivered

    z_stream_s* m_z;      // decoder state of a deflated entry, null otherwise
    bool m_ended;         // the deflate stream has reported its end
    bool m_failed;        // the decoder has reported an error

    unsigned long m_crc;  // CRC-32 of the member's bytes 0 .. m_crcpos - 1
    int m_crcpos;
    bool m_crcdone;       // the member's CRC has been compared
    bool m_streamed;      // the reader has asked to reposition the member
};
