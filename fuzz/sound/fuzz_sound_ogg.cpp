// Fuzz target of the Ogg Vorbis music stream: the input is read as a music file
// through an engine stream, started, refilled and mixed for a few blocks, started
// at a time, and released. No audio device is opened.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "file/qxfile.h"
#include "sound/qxsound_drv.h"
#include "sound/qxsound_wavestream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
