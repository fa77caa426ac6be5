// Fuzz target of the Ogg Vorbis music stream: the input is read as a music file
// through an engine stream, started, refilled and mixed for a few blocks, started
// at a time, and released. No audio device is opened. Inputs of odd size get
// their Ogg page checksums repaired first (a mutated page otherwise fails its
// checksum and the decoder never sees what lies in it); even sizes are taken
// as they are.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "lsan_suppressions.h"  // Tremor's one known leak (lsan_tremor.supp)

#include "file/qxfile.h"
#include "sound/qxsound_drv.h"
#include "sound/qxsound_oggcheck.h"
#include "sound/qxsound_wavestream.h"


namespace {

// Recomputes the checksum of every whole page found from a capture pattern on.
void fix_pages(std::vector<uint8_t>& b) {
    size_t pos = 0;
    while (pos + 27 <= b.size()) {
        if (memcmp(b.data() + pos, "OggS", 4) != 0) {
            pos++;
            continue;
        }
        size_t segs = b[pos + 26];
        if (pos + 27 + segs > b.size()) break;
        size_t body = 0;
        for (size_t i = 0; i < segs; i++) body += b[pos + 27 + i];
        size_t len = 27 + segs + body;
        if (pos + len > b.size()) break;
        memset(b.data() + pos + 22, 0, 4);
        uint32_t crc = qxsound_OggCrc(b.data() + pos, len);
        for (int i = 0; i < 4; i++) b[pos + 22 + i] = (uint8_t)(crc >> (8 * i));
        pos += len;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size & 1) fix_pages(bytes);
    data = bytes.data();
    static const std::string name = "fuzz-ogg-" + std::to_string(getpid()) + ".ogg";
    FILE* f = fopen(name.c_str(), "wb");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    st_Initialized = 1;  // the mixer without a device: buffers can be made
    int s = qxfile_OpenStream(0, name.c_str());
    if (s <= 0) return 0;
    qxsound_CWavestream* music = qxsound_CWavestream::Create(s);
    if (!music) {
        qxfile_CloseStream(s);
        return 0;
    }
    music->AdoptStream(s);
    s_soundbuffer* ring = music->GetSoundBuffer();
    if (ring) {
        unsigned char out[DRV_SOUND_BLOCK * 4];
        music->Restart(1);
        for (int i = 0; i < 120; i++) {
            st_mixAudio(nullptr, out, sizeof out);
            music->Update(0.0058f);
        }
        music->GetPlayTime();
        music->Resume(0, 0.2f);
        for (int i = 0; i < 20; i++) {
            st_mixAudio(nullptr, out, sizeof out);
            music->Update(0.0058f);
        }
    }
    delete music;
    if (ring) drv_sound_ReleaseSoundBuffer(ring);
    remove(name.c_str());
    return 0;
}
