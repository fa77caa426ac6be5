// The portable software mixer: adds every playing driver buffer into one block of
// signed 16-bit stereo at 22050 Hz. It runs on the platform's audio thread, so it
// never allocates, never locks, never calls into the engine and uses no floating
// point in its loops: samples are 16-bit, volumes 8.8 fixed point, sums 32-bit.
//
// Buffers paint contiguous runs starting at the block's first frame; the first
// run written into a frame stores its value and later ones add, so the block holds
// exactly the sum of the playing buffers without being cleared first.
#include "sound/qxsound_drv.h"

queue<s_soundbuffer> soundbuffers;
int paintbuffer[DRV_SOUND_BLOCK * 2];
volatile int paintedtime = 0;
int st_buffer_samples = 0;
volatile int st_Initialized = 0;
float master_volume = 1.0f;

void drv_sound_ComputeVolumes(s_soundbuffer* b) {
    float v = b->volume, pan = b->pan;
    b->leftvol = pan > 0 ? (int)(v * (1.0f - pan) * 256.0f) : (int)(v * 256.0f);
    b->rightvol = pan < 0 ? (int)(v * (1.0f + pan) * 256.0f) : (int)(v * 256.0f);
}

namespace {

// Frames of the current block that already hold a value.
int st_filled = 0;

template <bool ADD>
inline void put(int* acc, int v) {
    if (ADD)
        *acc += v;
    else
        *acc = v;
}

template <bool ADD>
void mix_stereo(int* acc, const short* s, int n, int lv, int rv) {
    if (lv == 256 && rv == 256) {
        for (int i = 0; i < n; i++, acc += 2, s += 2) {
            put<ADD>(acc, s[0]);
            put<ADD>(acc + 1, s[1]);
        }
    } else {
        for (int i = 0; i < n; i++, acc += 2, s += 2) {
            put<ADD>(acc, (s[0] * lv) >> 8);
            put<ADD>(acc + 1, (s[1] * rv) >> 8);
        }
    }
}

template <bool ADD>
void mix_mono(int* acc, const short* s, int n, int lv, int rv) {
    if (lv == 256 && rv == 256) {
        for (int i = 0; i < n; i++, acc += 2) {
            int v = s[i];
            put<ADD>(acc, v);
            put<ADD>(acc + 1, v);
        }
    } else {
        for (int i = 0; i < n; i++, acc += 2) {
            int v = s[i];
            put<ADD>(acc, (v * lv) >> 8);
            put<ADD>(acc + 1, (v * rv) >> 8);
        }
    }
}

// Paints `count` frames of b, from data frame `pos`, at block frame `off`.
void paint(const s_soundbuffer* b, int pos, int off, int count) {
    int lv = b->leftvol, rv = b->rightvol;
    const short* src = b->data + (long)pos * b->channels;
    int add = st_filled - off;  // frames that already hold a value
    if (add < 0) add = 0;
    if (add > count) add = count;
    int* acc = paintbuffer + off * 2;
    if (b->channels == 2) {
        mix_stereo<true>(acc, src, add, lv, rv);
        mix_stereo<false>(acc + add * 2, src + add * 2, count - add, lv, rv);
    } else {
        mix_mono<true>(acc, src, add, lv, rv);
        mix_mono<false>(acc + add * 2, src + add, count - add, lv, rv);
    }
    if (off + count > st_filled) st_filled = off + count;
}

// Mixes one chunk of at most DRV_SOUND_BLOCK frames into out.
void mix_chunk(short* out, int n) {
    int start = paintedtime;
    int end = start + n;
    st_filled = 0;
    int count = soundbuffers.Count();
    for (int i = 0; i < count; i++) {
        s_soundbuffer* b = soundbuffers[i];
        if (!b || b->status == 0 || !b->data) continue;
        int t = start;
        while (t < end) {
            int s = b->endtime < end ? b->endtime : end;
            // The main thread writes position, end time and status without the lock;
            // never read past the data, whatever combination the mixer sees.
            int avail = (b->position >= 0 && b->position < b->length) ? b->length - b->position : 0;
            if (s - t > avail) s = t + avail;
            if (s > t) {
                paint(b, b->position, t - start, s - t);
                b->position += s - t;
                t = s;
            }
            if (t < b->endtime && b->position < b->length) break;  // block done, buffer goes on
            if (b->status != -1) {
                b->status = 0;
                break;
            }
            int span = b->length - b->loopstart;
            if (b->loopstart < 0 || span <= 0) {  // nothing left to loop over
                b->status = 0;
                break;
            }
            b->position = b->loopstart;
            b->endtime = t + span;
        }
    }
    if (st_filled < n) {
        int* acc = paintbuffer + st_filled * 2;
        for (int i = (n - st_filled) * 2; i > 0; i--) *acc++ = 0;
    }
    int m = (int)(master_volume * 256.0f);
    const int* acc = paintbuffer;
    if (m == 256) {
        for (int i = 0; i < n * 2; i++) {
            int v = acc[i];
            out[i] = (short)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
    } else {
        for (int i = 0; i < n * 2; i++) {
            long long v = (long long)acc[i] * m;
            out[i] = (short)(v > 0x7FFFFF ? 32767 : v < -0x800000 ? -32768 : (int)(v >> 8));
        }
    }
    paintedtime = end;
}

}  // namespace

void st_mixAudio(void* user, unsigned char* out, int bytes) {
    short* dst = (short*)out;
    int frames = bytes / 4;
    while (frames > 0) {
        int n = frames < DRV_SOUND_BLOCK ? frames : DRV_SOUND_BLOCK;
        mix_chunk(dst, n);
        dst += n * 2;
        frames -= n;
    }
}
