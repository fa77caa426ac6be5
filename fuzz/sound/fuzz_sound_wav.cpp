// Fuzz target of the WAV reader: parse, convert to 22050 Hz 16-bit and mix the
// result (looping from its cue point) for a few blocks.
#include <cstdint>
#include <cstdlib>

#include "sound/qxsound_drv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drv_sound_sWAVINFO info;
    if (size > (1u << 24) || !drv_sound_ParseWav(data, (int)size, &info)) return 0;
    int frames = 0, loopstart = 0;
    short* pcm = drv_sound_ResampleSfx(&info, &frames, &loopstart);
    if (!pcm) return 0;
    s_soundbuffer b = {};
    b.data = pcm;
    b.share = 1;
    b.channels = info.channels;
    b.length = frames;
    b.loopstart = loopstart;
    b.volume = 1.0f;
    b.leftvol = b.rightvol = 256;
    soundbuffers.PutBack(&b);
    drv_sound_Play(&b, 1);
    unsigned char out[DRV_SOUND_BLOCK * 4];
    for (int i = 0; i < 4; i++) st_mixAudio(nullptr, out, sizeof out);
    soundbuffers.Remove(&b);
    free(pcm);
    return 0;
}
