// The sound driver of the handheld (and the host build): SDL 1.2 audio output at
// 22050 Hz, signed 16-bit stereo, 128-frame blocks, with the portable mixer
// st_mixAudio as the audio callback, and the driver sound buffers it mixes.
//
// The audio thread reads soundbuffers and the buffers' fields; this file changes
// the list only with the output paused and the audio lock held. Without an open
// output no buffer is made and the game runs silently.
#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "sound/qxsound_drv.h"
#include "sys/qxdebug.h"

// Frames of one output block: the mixer's own block unless the platform asks
// for larger ones (the web build, whose emulated output queues whole blocks).
#ifndef DRV_SOUND_OUTPUT_BLOCK
#define DRV_SOUND_OUTPUT_BLOCK DRV_SOUND_BLOCK
#endif

namespace {

int st_open = 0;  // SDL audio is open
int st_hold = 0;  // keep the output paused (tests drive the mixer themselves)

// Brackets a change of soundbuffers or of shared sample data.
void begin_change() {
    if (!st_open) return;
    SDL_PauseAudio(1);
    SDL_LockAudio();
}

void end_change() {
    if (!st_open) return;
    SDL_UnlockAudio();
    if (!st_hold) SDL_PauseAudio(0);
}

s_soundbuffer* new_buffer(short* data, int channels, int length) {
    s_soundbuffer* b = new s_soundbuffer;
    b->data = data;
    b->share = 1;
    b->channels = channels;
    b->length = length;
    b->position = 0;
    b->endtime = length;
    b->volume = 1.0f;
    b->pan = 0.0f;
    b->frequency = 0;
    b->status = 0;
    b->loopstart = 0;
    b->leftvol = 256;
    b->rightvol = 256;
    return b;
}

void register_buffer(s_soundbuffer* b) {
    begin_change();
    soundbuffers.PutBack(b);
    end_change();
}

}  // namespace

void drv_sound_HoldOutput(int hold) {
    st_hold = hold;
    if (st_open) SDL_PauseAudio(hold ? 1 : 0);
}

int drv_sound_Init(void* arg) {
    if (st_open) return 0;
    SDL_AudioSpec want, got;
    memset(&want, 0, sizeof want);
    memset(&got, 0, sizeof got);
    want.freq = DRV_SOUND_RATE;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = DRV_SOUND_OUTPUT_BLOCK;
    want.callback = st_mixAudio;
    want.userdata = nullptr;
    bool was_init = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (SDL_OpenAudio(&want, &got) < 0) {
        CDebug::__nil__("Couldn't open SDL audio: %s\n", SDL_GetError());
        // SDL keeps its audio subsystem marked as started after a failed start;
        // shut it so that a later attempt looks for a driver again.
        if (!was_init) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 1;
    }
    int fault = 0;
    if ((got.format & 0xFF) != 16) {
        CDebug::__nil__("drv_sound_Init() Need 16 Bit Soundhardware, got: %d", got.format & 0xFF);
        fault = 2;
    } else if (got.freq != DRV_SOUND_RATE) {
        CDebug::__nil__("drv_sound_Init Need 22050 soundfrequency, got: %d", got.freq);
        fault = 3;
    } else if (got.channels != 2) {
        CDebug::__nil__("drv_sound_Init Need 2 soundchannels, got: %d", got.channels);
        fault = 4;
    }
    if (fault) {
        SDL_CloseAudio();
        return fault;
    }
    st_buffer_samples = got.samples;
    paintedtime = 0;
    st_open = 1;
    st_Initialized = 1;
    if (!st_hold) SDL_PauseAudio(0);
    return 0;
}

int drv_sound_Exit() {
    if (st_open) {
        SDL_PauseAudio(1);
        SDL_CloseAudio();
    }
    st_open = 0;
    st_Initialized = 0;
    return 0;
}

s_soundbuffer* drv_sound_LoadSoundBuffer(int stream, int flags) {
    if (!st_Initialized) return nullptr;
    int size = 0;
    qxfile_IoCtlStream(stream, "FILESIZE", &size);
    if (size <= 0 || size > qxfile_LOADTOMEM_MAX) return nullptr;
    unsigned char* file = (unsigned char*)malloc(size);
    if (!file) return nullptr;
    int got = qxfile_ReadStream(stream, file, size);
    if (got != size) {
        CDebug::__nil__("drv_sound_LoadSoundBuffer : Read error");
        free(file);
        return nullptr;
    }
    drv_sound_sWAVINFO info;
    short* data = nullptr;
    int frames = 0, loopstart = 0;
    if (drv_sound_ParseWav(file, size, &info)) data = drv_sound_ResampleSfx(&info, &frames, &loopstart);
    free(file);
    if (!data) {
        CDebug::__nil__("drv_sound_LoadSoundBuffer : unsupported waveformat");
        return nullptr;
    }
    s_soundbuffer* b = new_buffer(data, info.channels, frames);
    b->loopstart = loopstart;
    register_buffer(b);
    return b;
}

s_soundbuffer* drv_sound_CreateSoundBuffer(int bytes, int channels, int bits, int rate) {
    if (!st_Initialized) return nullptr;
    if (bytes < channels * 2) {
        CDebug::__nil__("drv_sound_CreateSoundBuffer unsupported buffersize: %d", bytes);
        return nullptr;
    }
    if (channels != 1 && channels != 2) {
        CDebug::__nil__("drv_sound_CreateSoundBuffer unsupported channels: %d", channels);
        return nullptr;
    }
    if (bits != 16) {
        CDebug::__nil__("drv_sound_CreateSoundBuffer unsupported bitspersample : %d", bits);
        return nullptr;
    }
    if (rate != DRV_SOUND_RATE) {
        CDebug::__nil__("drv_sound_CreateSoundBuffer unsupported samplefrequency : %d", rate);
        return nullptr;
    }
    // Cleared, so a buffer played before it is filled is silent.
    short* data = (short*)calloc(bytes, 1);
    if (!data) return nullptr;
    s_soundbuffer* b = new_buffer(data, channels, bytes / (2 * channels));
    register_buffer(b);
    return b;
}

s_soundbuffer* drv_sound_CloneSoundBuffer(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b || !st_Initialized) return nullptr;
    s_soundbuffer* c = new s_soundbuffer(*b);
    begin_change();
    int n = soundbuffers.Count();
    for (int i = 0; i < n; i++)
        if (soundbuffers[i]->data == b->data) soundbuffers[i]->share++;
    c->share = b->share;
    soundbuffers.PutBack(c);
    end_change();
    return c;
}

int drv_sound_ReleaseSoundBuffer(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1001;
    begin_change();
    b->status = 0;
    soundbuffers.Remove(b);
    if (b->share <= 1) {
        free(b->data);
    } else {
        int n = soundbuffers.Count();
        for (int i = 0; i < n; i++)
            if (soundbuffers[i]->data == b->data) soundbuffers[i]->share--;
    }
    end_change();
    delete b;
    return 0;
}

int drv_sound_Play(void* buffer, int loop) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 981;
    // The end time first: the mixer may look at the buffer between the two writes.
    b->endtime = b->length + paintedtime - b->position;
    b->status = loop ? -1 : 1;
    return 0;
}

int drv_sound_Stop(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 991;
    b->status = 0;
    return 0;
}

int drv_sound_GetStatus(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    return b ? b->status : 0;
}

int drv_sound_SetVolume(void* buffer, float v) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1011;
    b->volume = v;
    drv_sound_ComputeVolumes(b);
    return 0;
}

int drv_sound_SetPan(void* buffer, float, float p) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1011;
    if (!(p >= -1.0f)) p = -1.0f;  // NaN goes left as well
    if (p > 1.0f) p = 1.0f;
    b->pan = p;
    drv_sound_ComputeVolumes(b);
    return 0;
}

int drv_sound_SetFrequency(void* buffer, int hz) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1011;
    b->frequency = hz;
    return 0;
}

static int set_position(s_soundbuffer* b, long long frame) {
    if (b->length <= 0) return 1021;
    frame %= b->length;
    if (frame < 0) frame += b->length;
    b->position = (int)frame;
    b->endtime = b->length + paintedtime - b->position;
    return 0;
}

int drv_sound_SetPlayBackPosition(void* buffer, float seconds) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1021;
    return set_position(b, (long long)(seconds * DRV_SOUND_RATE));
}

int drv_sound_SetPlayBackPosition(void* buffer, int bytes) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1021;
    return set_position(b, (bytes / 2) / b->channels);
}

int drv_sound_GetPlayPosition(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    return b ? b->position * b->channels * 2 : 0;
}

float drv_sound_GetPlayLength(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    return b ? b->length / (float)DRV_SOUND_RATE : 0.0f;
}

float drv_sound_GetPlayTime(void* buffer) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    return b ? b->position / (float)DRV_SOUND_RATE : 0.0f;
}

int drv_sound_LockSoundBuffer(void* buffer, int offset, int bytes, void** first, int* firstlen,
                              void** second, int* secondlen) {
    s_soundbuffer* b = (s_soundbuffer*)buffer;
    if (!b) return 1051;
    if (st_open) SDL_LockAudio();
    *first = *second = nullptr;
    *firstlen = *secondlen = 0;
    int total = b->length * b->channels * 2;
    if (bytes < 0 || offset < 0 || bytes > total || offset >= total) return 0;
    *first = (char*)b->data + offset;
    if (offset + bytes > total) {
        *firstlen = total - offset;
        *second = b->data;
        *secondlen = bytes - *firstlen;
    } else {
        *firstlen = bytes;
    }
    return *firstlen;
}

int drv_sound_UnlockSoundBuffer(void* buffer, void* first, int firstlen, void* second, int secondlen) {
    if (!buffer) return 1061;
    if (st_open) SDL_UnlockAudio();
    return 0;
}
