// The WAV reader of the software mixer: finds the chunks of a RIFF WAVE file held
// in memory and converts its PCM samples to the mixer's 22050 Hz 16-bit format
// (nearest sample, 8.8 fixed-point step). It reads outside data, so every chunk
// it uses must lie inside the file and every size is checked before it is used;
// anything it cannot play safely is refused.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sound/qxsound_drv.h"

namespace {

unsigned rd16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned rd32(const unsigned char* p) {
    return (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
}

// Searches the chunks from p to end for `id`. A length with its top bit set ends
// the search. A found chunk whose data runs past end sets *bad.
const unsigned char* find_chunk(const unsigned char* p, const unsigned char* end, const char* id,
                                bool* bad) {
    while (p && end - p >= 8) {
        unsigned len = rd32(p + 4);
        if (len & 0x80000000u) return nullptr;
        if (memcmp(p, id, 4) == 0) {
            if (len > (unsigned long)(end - p - 8)) {
                *bad = true;
                return nullptr;
            }
            return p;
        }
        unsigned long step = 8ul + ((len + 1ul) & ~1ul);
        if (step > (unsigned long)(end - p)) return nullptr;
        p += step;
    }
    return nullptr;
}

const unsigned char* next_chunk(const unsigned char* p, const unsigned char* end) {
    unsigned long step = 8ul + ((rd32(p + 4) + 1ul) & ~1ul);
    return step > (unsigned long)(end - p) ? end : p + step;
}

// Below this rate the 8.8 fixed-point step is too coarse (under 12/256), and
// each output frame's source frame is computed exactly instead.
const int RATE_FIXED_MIN = 1000;
// The longest buffer made from one file (about 50 minutes).
const long long FRAMES_MAX = 1 << 26;

}  // namespace

int drv_sound_ParseWav(const unsigned char* file, int size, drv_sound_sWAVINFO* info) {
    if (!file || size < 12 || !info) return 0;
    bool bad = false;
    const unsigned char* fend = file + size;
    // The RIFF chunk's own length is not used: writers leave it 0 or set it to
    // the file's size, while the chunks inside are intact. They are searched
    // up to the end of the file, each one checked against it.
    const unsigned char* riff = memcmp(file, "RIFF", 4) == 0 ? file : find_chunk(file, fend, "RIFF", &bad);
    if (!riff || fend - riff < 12 || memcmp(riff + 8, "WAVE", 4) != 0) return 0;
    bad = false;
    const unsigned char* first = riff + 12;
    const unsigned char* end = fend;

    const unsigned char* fmt = find_chunk(first, end, "fmt ", &bad);
    if (!fmt || bad || rd32(fmt + 4) < 16) return 0;
    if (rd16(fmt + 8) != 1) return 0;  // plain PCM only
    int channels = rd16(fmt + 10);
    unsigned rate = rd32(fmt + 12);
    int bits = rd16(fmt + 22);
    if (channels != 1 && channels != 2) return 0;
    if (bits != 8 && bits != 16) return 0;
    if (rate < 1 || rate > (unsigned)INT_MAX) return 0;
    int width = bits / 8;

    long long count = -1;  // samples, when the loop markers say how many
    int loopstart = -1;
    const unsigned char* cue = find_chunk(first, end, "cue ", &bad);
    if (bad) return 0;
    if (cue && rd32(cue + 4) >= 28 && rd32(cue + 8) >= 1) {
        unsigned pos = rd32(cue + 32);
        loopstart = pos > (unsigned)INT_MAX ? -1 : (int)pos;
        const unsigned char* list = find_chunk(next_chunk(cue, end), end, "LIST", &bad);
        if (bad) return 0;
        if (list && loopstart >= 0 && rd32(list + 4) >= 24 && memcmp(list + 28, "mark", 4) == 0)
            count = ((long long)loopstart + rd32(list + 24)) * channels;  // markers count frames
    }

    const unsigned char* data = find_chunk(first, end, "data", &bad);
    if (!data || bad) return 0;
    long long available = rd32(data + 4) / width;
    if (count < 0 || count > available) count = available;
    count -= count % channels;  // whole frames only
    if (count <= 0 || count > INT_MAX) return 0;

    info->channels = channels;
    info->rate = (int)rate;
    info->width = width;
    info->samples = (int)count;
    info->loopstart = loopstart;
    info->data = data + 8;
    return 1;
}

short* drv_sound_ResampleSfx(const drv_sound_sWAVINFO* info, int* frames, int* loopstart) {
    int channels = info->channels;
    long long srcframes = info->samples / channels;
    long long length = srcframes * DRV_SOUND_RATE / info->rate;
    if (length <= 0 || length > FRAMES_MAX || srcframes <= 0) return nullptr;
    // rate x 256 / 22050 in 8.8 fixed point; single precision gives exactly 256,
    // 512 and 128 for 22050, 44100 and 11025 Hz.
    long long step = (int)((float)info->rate * 0.011609977f);
    short* out = (short*)malloc(sizeof(short) * length * channels);
    if (!out) return nullptr;
    const unsigned char* src = info->data;
    short* o = out;
    bool exact = info->rate < RATE_FIXED_MIN;
    long long resampled = length;
    if (info->rate == DRV_SOUND_RATE) {
        // The mixer's own rate (every sound of the game): sample for sample.
        size_t n = (size_t)length * channels;
        if (info->width == 2 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
            memcpy(out, src, n * 2);
        } else {
            for (size_t k = 0; k < n; k++)
                out[k] = info->width == 2 ? (short)rd16(src + k * 2) : (short)((src[k] - 128) * 256);
        }
        resampled = 0;  // nothing left for the loop below
    }
    for (long long i = 0; i < resampled; i++) {
        long long f = exact ? i * info->rate / DRV_SOUND_RATE : (i * step) >> 8;
        if (f >= srcframes) f = srcframes - 1;
        long long k = f * channels;
        for (int c = 0; c < channels; c++, k++) {
            if (info->width == 2)
                *o++ = (short)rd16(src + k * 2);
            else
                *o++ = (short)((src[k] - 128) * 256);
        }
    }
    long long loop = 0;
    if (info->loopstart > 0) {
        loop = (long long)info->loopstart * DRV_SOUND_RATE / info->rate;
        if (loop >= length) loop = 0;  // a cue point past the end loops the whole sound
    }
    *frames = (int)length;
    *loopstart = (int)loop;
    return out;
}
