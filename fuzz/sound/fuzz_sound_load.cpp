// The sound table's loads as the wave and music players make them: the input
// holds a sound effect and a music file ("#--#" lines between them, see
// fuzz/fuzz_files.h), loaded by name with qxsound_LoadSnd (the effect whole
// into a buffer, once more as a clone of the first; the music as a stream),
// played and mixed for a few blocks, and released. The table starts afresh
// for every input. No audio device is opened.
#include <cstdint>

#include "file/qxfile.h"
#include "fuzz/fuzz_files.h"
#include "lsan_suppressions.h"  // Tremor's one known leak (lsan_tremor.supp)
#include "sound/qxsound.h"
#include "sound/qxsound_drv.h"


static void mix(int blocks) {
    unsigned char out[DRV_SOUND_BLOCK * 4];
    for (int i = 0; i < blocks; i++) {
        st_mixAudio(nullptr, out, sizeof out);
        qxsound_Update(0.0058f);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfiles::put_all(data, size, {"s.wav", "m.ogg"});
    const std::string wav = fuzzfiles::folder() + "s.wav", ogg = fuzzfiles::folder() + "m.ogg";
    qxfile_current_stream = 0;
    st_Initialized = 1;  // the mixer without a device: buffers can be made
    qxsound_AllocSnd();  // id 0, never handed out
    int a = qxsound_LoadSnd(wav.c_str(), 0);
    int b = qxsound_LoadSnd(wav.c_str(), 0);
    if (a) {
        qxsound_Play(a, 1);
        qxsound_Play(b, 0);
        qxsound_SetVolume(b, 0.5f);
        mix(4);
        qxsound_GetSndLength(a);
        qxsound_GetSndPlaytime(b);
        qxsound_Stop(a);
    }
    int m = qxsound_LoadSnd(ogg.c_str(), QXSOUND_STREAM);
    if (m) {
        qxsound_Play(m, 1);
        mix(24);
        qxsound_Resume(m, 0, 0.3f);
        mix(4);
        qxsound_GetSndPlaytime(m);
    }
    // Loaded again: a music that failed is not opened a second time.
    int m2 = qxsound_LoadSnd(ogg.c_str(), QXSOUND_STREAM);
    qxsound_ReleaseSnd(m2);
    qxsound_ReleaseSnd(m);
    qxsound_ReleaseSnd(b);
    qxsound_ReleaseSnd(a);
    qxsound_Exit();  // also forgets the music that failed
    return 0;
}
