// Opens arbitrary bytes as a scrambled archive through the game's stack (zip
// module over the descrambler over a device) and reads every listed entry in
// random piece sizes, with seeks on stored entries and a cloned stream.
// Inputs are whole archive files; the piece sizes come from a hash of them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "file/qxfile_zip.h"
#include "tests/file/memdev.h"

namespace {

struct Rng {
    uint64_t x;
    uint32_t next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return (uint32_t)x;
    }
    int piece() {
        switch (next() % 4) {
        case 0: return 1 + (int)(next() % 16);
        case 1: return 1 + (int)(next() % 4096);
        case 2: return 32768;
        default: return 1 + (int)(next() % 70000);
        }
    }
};

const long kBudget = 4 << 20; // bytes read per input, so one case stays fast

void ReadEntry(CStream* head, Rng& rng, std::vector<uint8_t>& buf, long& budget) {
    int size = -1;
    if (head->ioCtl("FILESIZE", &size) != 0) abort(); // an open entry always has a size
    long got = 0;
    for (int rounds = 0; budget > 0; rounds++) {
        int piece = rng.piece();
        int r = head->read(buf.data(), piece);
        if (r > piece) abort();
        if (r <= 0) break;
        got += r;
        budget -= r;
        if (got > size) abort();
        if (rng.next() % 8 == 0) {
            // Only stored entries seek; a failed seek must leave the position.
            int pos = head->ioCtl("FTELL", nullptr);
            int to = (int)(rng.next() % (unsigned)(size + 2)) - 1;
            if (head->ioCtl("SEEK_SET", qxfile_SeekArg(to)) == 0) {
                if (pos < 0 || to < 0 || to > size) abort();
                got = to;
            } else if (pos >= 0 && head->ioCtl("FTELL", nullptr) != pos) {
                abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 1099511628211ull;
    Rng rng{h | 1};

    CStream* head = new CStream(new CdevMemory(bytes));
    CModZipfile* zip = new CModZipfile();
    head->push(zip, STREAM_PUSH_BASE);
    CDecoderModule* dec = new CDecoderModule();
    dec->SetMagic(qxfile_archive_key);
    head->push(dec, STREAM_PUSH_BASE);

    std::vector<uint8_t> buf(70000);
    long budget = kBudget;
    if (zip->ReadDirectory() == 0) {
        std::vector<std::string> names;
        for (const sZIPENTRY* e = zip->GetDirectory(); e; e = e->next) names.push_back(e->name);
        for (const std::string& n : names) {
            if (budget <= 0) break;
            if (head->ioCtl("OPEN", (void*)n.c_str()) == 0) ReadEntry(head, rng, buf, budget);
        }
        // A clone reads the directory again through its own chain.
        CStream* clone = (CStream*)head->Clone();
        if (clone && !names.empty() && clone->ioCtl("OPEN", (void*)("/" + names.back()).c_str()) == 0)
            ReadEntry(clone, rng, buf, budget);
        if (clone) {
            while (CStreamModule* m = clone->pop()) delete m;
            delete clone;
        }
    } else if (head->ioCtl("OPEN", (void*)"a") == 0) {
        abort(); // no directory, no entry
    }
    head->ioCtl("CLOSE", nullptr);
    while (CStreamModule* m = head->pop()) delete m;
    delete head;
    return 0;
}
