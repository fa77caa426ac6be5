// Desktop sound buffers over DirectSound: one secondary buffer per sound, in the
// sound's own PCM format; DirectSound mixes them on its own thread. When the
// DirectSound object cannot be made, every operation fails quietly and the game
// is silent.
//
// The sound library rewinds a sound by writing 0 to the buffer's `position`
// before playing it; a desktop buffer keeps -1 there otherwise, so Play knows
// when to start from the beginning.
#include <windows.h>
#include <dsound.h>
#include <mmreg.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "drv/desktop/drv_win.h"
#include "file/qxfile.h"
#include "sound/qxsound_drv.h"
#include "sys/qxdebug.h"

namespace {

// One sound as the library and DirectSound both see it. Callers hold a pointer to base and pass it
// back as void*; as base sits at offset 0, the same address is also the whole record, so base has
// to stay the first member. The record owns one reference on dsb, given back in
// drv_sound_ReleaseSoundBuffer. fmt and bytes are kept because positions and lengths are later
// converted between bytes, frames and seconds.
struct DSBuffer {
    s_soundbuffer base;     // first, so the library's view of the buffer stays valid
    IDirectSoundBuffer* dsb;
    WAVEFORMATEX fmt;
    DWORD bytes;
    int looping;
};

IDirectSound* ds = nullptr;
IDirectSoundBuffer* primary = nullptr;

// Turns the library's pointer back into the record. Null, or a record without a DirectSound
// buffer, gives nullptr, which the operations below answer with their own failure value.
DSBuffer* as_buffer(void* p) {
    DSBuffer* b = (DSBuffer*)p;
    return (b && b->dsb) ? b : nullptr;
}

// Reads little-endian bytes one at a time, so p needs no alignment. The top byte is widened to
// unsigned first because shifting it as an int could reach the sign bit.
uint32_t rd32(const unsigned char* p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t rd16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Makes the DirectSound buffer and its record together, or neither. No samples are written here:
// the caller fills the buffer.
DSBuffer* make_buffer(const WAVEFORMATEX& fmt, DWORD bytes) {
    if (!ds || bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) return nullptr;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    // SetFrequency, SetPan and SetVolume work only on a buffer created with the matching CTRL
    // flag.
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                   DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = bytes;
    // The descriptor takes a non-const pointer, so it is given a local copy.
    WAVEFORMATEX f = fmt;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* dsb = nullptr;
    if (FAILED(ds->CreateSoundBuffer(&desc, &dsb, nullptr)) || !dsb) {
        CDebug::__nil__("drv_sound : CreateSoundBuffer failed");
        return nullptr;
    }
    DSBuffer* b = (DSBuffer*)calloc(1, sizeof(DSBuffer));
    if (!b) {
        dsb->Release();
        return nullptr;
    }
    b->dsb = dsb;
    b->fmt = fmt;
    b->bytes = bytes;
    b->base.channels = fmt.nChannels;
    b->base.frequency = (int)fmt.nSamplesPerSec;
    // Length counts sample frames, not bytes: 88200 bytes of 16-bit stereo (4 bytes a frame) are
    // 22050.
    b->base.length = fmt.nBlockAlign ? (int)(bytes / fmt.nBlockAlign) : 0;
    b->base.volume = 1.0f;
    b->base.position = -1;
    b->base.share = 1;
    return b;
}

// Copies len bytes into the buffer from offset. Lock may hand the range back in two pieces when it
// runs past the buffer's end, so the source is split at l1.
bool fill(DSBuffer* b, DWORD offset, const void* data, DWORD len) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    HRESULT hr = b->dsb->Lock(offset, len, &p1, &l1, &p2, &l2, 0);
    // A lost buffer has to be restored before it can be locked; its old contents don't matter for
    // the range being written here.
    if (hr == DSERR_BUFFERLOST) {
        b->dsb->Restore();
        hr = b->dsb->Lock(offset, len, &p1, &l1, &p2, &l2, 0);
    }
    if (FAILED(hr)) return false;
    const unsigned char* src = (const unsigned char*)data;
    if (p1) memcpy(p1, src, l1);
    if (p2) memcpy(p2, src + l1, l2);
    b->dsb->Unlock(p1, l1, p2, l2);
    return true;
}

}  // namespace

void drv_sound_HoldOutput(int) {}

// Returns 0 on success or when already started, otherwise 1, 2 or 3 for the step that failed. Each
// failure leaves ds null, which makes the load, create and clone functions return nullptr.
int drv_sound_Init(void* arg) {
    if (ds) return 0;
    if (FAILED(DirectSoundCreate(nullptr, &ds, nullptr)) || !ds) {
        CDebug::__nil__("drv_sound_Init : DirectSoundCreate failed");
        ds = nullptr;
        return 1;
    }
    // SetCooperativeLevel needs a window handle; the desktop's stands in when the program's window
    // does not exist yet.
    HWND hwnd = drv_win_hwnd ? drv_win_hwnd : GetDesktopWindow();
    if (FAILED(ds->SetCooperativeLevel(hwnd, DSSCL_NORMAL))) {
        CDebug::__nil__("drv_sound_Init : SetCooperativeLevel failed");
        ds->Release();
        ds = nullptr;
        return 2;
    }
    // A primary buffer is described without size or format, which must stay zero for it.
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
    if (FAILED(ds->CreateSoundBuffer(&desc, &primary, nullptr))) {
        CDebug::__nil__("drv_sound_Init : primary buffer failed");
        ds->Release();
        ds = nullptr;
        primary = nullptr;
        return 3;
    }
    st_Initialized = 1;
    return 0;
}

int drv_sound_Exit() {
    // The primary buffer was created from ds, so it is released first.
    if (primary) primary->Release();
    primary = nullptr;
    if (ds) ds->Release();
    ds = nullptr;
    st_Initialized = 0;
    return 0;
}

// A whole RIFF/WAVE file from the stream: "fmt " and "data" found by walking
// the chunks (sizes rounded up to even); only PCM is accepted, and every chunk
// used must lie inside the file.
s_soundbuffer* drv_sound_LoadSoundBuffer(int stream, int flags) {
    if (!ds) return nullptr;
    // Starting from 0 means a query that writes nothing ends in the size check below. 12 bytes is
    // the RIFF header alone.
    int size = 0;
    qxfile_IoCtlStream(stream, "FILESIZE", &size);
    if (size < 12 || size > qxfile_LOADTOMEM_MAX) return nullptr;
    unsigned char* file = (unsigned char*)malloc((size_t)size);
    if (!file) return nullptr;
    if (qxfile_ReadStream(stream, file, size) != size) {
        CDebug::__nil__("drv_sound_LoadSoundBuffer : Read error");
        free(file);
        return nullptr;
    }
    const unsigned char* fmt = nullptr;
    const unsigned char* data = nullptr;
    uint32_t data_len = 0;
    if (!memcmp(file, "RIFF", 4) && !memcmp(file + 8, "WAVE", 4)) {
        size_t at = 12;
        while (at + 8 <= (size_t)size) {
            uint32_t len = rd32(file + at + 4);
            // The loop condition guarantees at + 8 <= size, so this subtraction cannot wrap;
            // adding len to at first could overflow where size_t has 32 bits.
            if (len > (size_t)size - at - 8) break;
            // The fields read later end at byte 16 of the chunk. If a chunk type occurs twice, the
            // last one counts.
            if (!memcmp(file + at, "fmt ", 4) && len >= 16) fmt = file + at + 8;
            if (!memcmp(file + at, "data", 4)) {
                data = file + at + 8;
                data_len = len;
            }
            // Chunks start on even offsets: a chunk with len 5 at 12 is followed by one at 12 + 8
            // + 5 + 1 = 26.
            at += 8 + (size_t)len + (len & 1);
        }
    }
    DSBuffer* b = nullptr;
    if (fmt && data && rd16(fmt) == WAVE_FORMAT_PCM) {
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = rd16(fmt + 2);
        f.nSamplesPerSec = rd32(fmt + 4);
        f.nAvgBytesPerSec = rd32(fmt + 8);
        f.nBlockAlign = rd16(fmt + 12);
        f.wBitsPerSample = rd16(fmt + 14);
        // Drops a partial frame at the end: 1003 bytes with 4-byte frames become 1000.
        if (f.nBlockAlign) data_len -= data_len % f.nBlockAlign;
        b = make_buffer(f, data_len);
        if (b && !fill(b, 0, data, data_len)) {
            drv_sound_ReleaseSoundBuffer(b);
            b = nullptr;
        }
    } else {
        CDebug::__nil__("drv_sound_LoadSoundBuffer : unsupported waveformat");
    }
    // fmt and data point into file, so it is freed only after the samples have been copied.
    free(file);
    return b ? &b->base : nullptr;
}

s_soundbuffer* drv_sound_CreateSoundBuffer(int bytes, int channels, int bits, int rate) {
    if (!ds || bytes <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0)
        return nullptr;
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = (WORD)channels;
    f.nSamplesPerSec = (DWORD)rate;
    f.wBitsPerSample = (WORD)bits;
    // Bytes per frame, for example 2 channels * 16 bits / 8 = 4.
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    DSBuffer* b = make_buffer(f, (DWORD)bytes);
    return b ? &b->base : nullptr;
}

// Tries a DirectSound duplicate first, which shares the source's sample memory, and otherwise
// copies the samples into a new buffer. Either way the caller gets a separate record to release.
s_soundbuffer* drv_sound_CloneSoundBuffer(void* buffer) {
    DSBuffer* src = as_buffer(buffer);
    if (!src || !ds) return nullptr;
    IDirectSoundBuffer* dup = nullptr;
    if (SUCCEEDED(ds->DuplicateSoundBuffer(src->dsb, &dup)) && dup) {
        DSBuffer* b = (DSBuffer*)calloc(1, sizeof(DSBuffer));
        if (!b) {
            dup->Release();
            return nullptr;
        }
        *b = *src;
        // The struct copy also brought the source's dsb; it must be replaced, or both records
        // would release the same reference. A rewind pending on the source is dropped too.
        b->dsb = dup;
        b->base.position = -1;
        b->looping = 0;
        return &b->base;
    }
    // No duplicate: a new buffer of the same format with the samples copied.
    DSBuffer* b = make_buffer(src->fmt, src->bytes);
    if (!b) return nullptr;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    bool ok = false;
    if (SUCCEEDED(src->dsb->Lock(0, src->bytes, &p1, &l1, &p2, &l2, 0))) {
        unsigned char* tmp = (unsigned char*)malloc(src->bytes);
        if (tmp) {
            if (p1) memcpy(tmp, p1, l1);
            if (p2) memcpy(tmp + l1, p2, l2);
        }
        // Unlocked even when malloc failed, since each successful Lock needs its Unlock.
        src->dsb->Unlock(p1, l1, p2, l2);
        ok = tmp && fill(b, 0, tmp, src->bytes);
        free(tmp);
    }
    if (!ok) {
        drv_sound_ReleaseSoundBuffer(b);
        return nullptr;
    }
    return &b->base;
}

int drv_sound_ReleaseSoundBuffer(void* buffer) {
    // A plain cast instead of as_buffer, so that a record without a dsb is still freed.
    DSBuffer* b = (DSBuffer*)buffer;
    if (!b) return 1;
    if (b->dsb) b->dsb->Release();
    free(b);
    return 0;
}

// Starts at the requested frame if position is 0 or more, otherwise from wherever the cursor
// stands. Frame 100 with 4-byte frames is byte 400. The request is used up, so the next Play does
// not rewind again.
int drv_sound_Play(void* buffer, int loop) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 1;
    if (b->base.position >= 0) {
        b->dsb->SetCurrentPosition((DWORD)b->base.position * b->fmt.nBlockAlign);
        b->base.position = -1;
    }
    DWORD flags = loop ? DSBPLAY_LOOPING : 0;
    HRESULT hr = b->dsb->Play(0, 0, flags);
    if (hr == DSERR_BUFFERLOST && SUCCEEDED(b->dsb->Restore())) hr = b->dsb->Play(0, 0, flags);
    if (FAILED(hr)) return 2;
    b->looping = loop ? 1 : 0;
    return 0;
}

int drv_sound_Stop(void* buffer) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 1;
    return FAILED(b->dsb->Stop()) ? 2 : 0;
}

// 0 for stopped or failed, 1 for playing once, -1 for looping.
int drv_sound_GetStatus(void* buffer) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 0;
    DWORD status = 0;
    if (FAILED(b->dsb->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING)) return 0;
    return (status & DSBSTATUS_LOOPING) ? -1 : 1;
}

int drv_sound_SetVolume(void* buffer, float v) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 1;
    b->base.volume = v;
    // Attenuation is in hundredths of a decibel: v = 1 gives 0, v = 0.5 about -2000 (-20 dB) and v
    // = 0 about -4000 (-40 dB), so zero is quiet rather than mute.
    LONG att = (LONG)((1.0f - (v * 0.4f + 0.6f)) * -10000.0f);
    if (att > DSBVOLUME_MAX) att = DSBVOLUME_MAX;
    if (att < DSBVOLUME_MIN) att = DSBVOLUME_MIN;
    return FAILED(b->dsb->SetVolume(att)) ? 2 : 0;
}

int drv_sound_SetPan(void* buffer, float, float p) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 1;
    b->base.pan = p;
    LONG pan = (LONG)((p + 0.6f) * 10000.0f);
    if (pan > DSBPAN_RIGHT) pan = DSBPAN_RIGHT;
    if (pan < DSBPAN_LEFT) pan = DSBPAN_LEFT;
    return FAILED(b->dsb->SetPan(pan)) ? 2 : 0;
}

int drv_sound_SetFrequency(void* buffer, int hz) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 1;
    // Only base.frequency follows the new rate. fmt keeps the original one, so play length and
    // play time stay in seconds at the original speed.
    b->base.frequency = hz;
    return FAILED(b->dsb->SetFrequency((DWORD)hz)) ? 2 : 0;
}

// The argument's type picks the overload: a float is seconds, an int is a byte offset.
int drv_sound_SetPlayBackPosition(void* buffer, float seconds) {
    DSBuffer* b = as_buffer(buffer);
    if (!b || seconds < 0.0f) return 1;
    double bytes = (double)seconds * b->fmt.nAvgBytesPerSec;
    // Compared as double before the cast, because a value too large for DWORD cannot be converted.
    DWORD at = bytes >= (double)b->bytes ? b->bytes : (DWORD)bytes;
    // Rounds down to a whole frame: 0.25 s at 44100 bytes per second is 11025, which becomes 11024
    // with 2-byte frames. A time at or past the end goes to the start.
    if (b->fmt.nBlockAlign) at -= at % b->fmt.nBlockAlign;
    if (at >= b->bytes) at = 0;
    b->base.position = -1;
    return FAILED(b->dsb->SetCurrentPosition(at)) ? 2 : 0;
}

int drv_sound_SetPlayBackPosition(void* buffer, int bytes) {
    DSBuffer* b = as_buffer(buffer);
    if (!b || bytes < 0) return 1;
    DWORD at = (DWORD)bytes < b->bytes ? (DWORD)bytes : 0;
    // Cancels a pending rewind, which would otherwise make the next Play override this seek.
    b->base.position = -1;
    return FAILED(b->dsb->SetCurrentPosition(at)) ? 2 : 0;
}

// The play cursor in bytes, not frames; 0 also stands for failure.
int drv_sound_GetPlayPosition(void* buffer) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 0;
    DWORD play = 0, write = 0;
    if (FAILED(b->dsb->GetCurrentPosition(&play, &write))) return 0;
    return (int)play;
}

float drv_sound_GetPlayLength(void* buffer) {
    DSBuffer* b = as_buffer(buffer);
    if (!b || !b->fmt.nAvgBytesPerSec) return 0.0f;
    return (float)b->bytes / (float)b->fmt.nAvgBytesPerSec;
}

float drv_sound_GetPlayTime(void* buffer) {
    DSBuffer* b = as_buffer(buffer);
    if (!b || !b->fmt.nAvgBytesPerSec) return 0.0f;
    return (float)drv_sound_GetPlayPosition(buffer) / (float)b->fmt.nAvgBytesPerSec;
}

// Locking 200 bytes at offset 900 of a 1000-byte buffer gives 100 bytes in first and 100 in
// second. The pointers and lengths received go back to drv_sound_UnlockSoundBuffer.
int drv_sound_LockSoundBuffer(void* buffer, int offset, int bytes, void** first, int* firstlen, void** second,
                              int* secondlen) {
    DSBuffer* b = as_buffer(buffer);
    if (!b || offset < 0 || bytes <= 0) return 1;
    DWORD l1 = 0, l2 = 0;
    HRESULT hr = b->dsb->Lock((DWORD)offset, (DWORD)bytes, first, &l1, second, &l2, 0);
    if (hr == DSERR_BUFFERLOST && SUCCEEDED(b->dsb->Restore()))
        hr = b->dsb->Lock((DWORD)offset, (DWORD)bytes, first, &l1, second, &l2, 0);
    if (FAILED(hr)) return 2;
    if (firstlen) *firstlen = (int)l1;
    if (secondlen) *secondlen = (int)l2;
    return 0;
}

int drv_sound_UnlockSoundBuffer(void* buffer, void* first, int firstlen, void* second, int secondlen) {
    DSBuffer* b = as_buffer(buffer);
    if (!b) return 1;
    return FAILED(b->dsb->Unlock(first, (DWORD)firstlen, second, (DWORD)secondlen)) ? 2 : 0;
}
