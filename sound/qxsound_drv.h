// The sound driver boundary: driver sound buffers, the software mixer's state and
// the drv_sound_ operations that the sound library calls. The mixer itself
// (st_mixAudio) and the WAV reader are portable (drv/drv_mixer*.cpp); opening the
// output and the audio lock belong to the platform (drv/drv_sound_sdl.cpp on the handheld and host).
//
// Two threads meet here. The platform's audio thread runs st_mixAudio once per
// block; the main thread adds and removes buffers only with the audio lock held.
// Play, Stop, SetVolume and SetPlayBackPosition write single fields without it.
#pragma once
#include "util/queue.h"

// One driver sound buffer: 16-bit signed samples at 22050 Hz, interleaved
// left/right when stereo. Clones share the sample data.
struct s_soundbuffer {
    short* data;
    int share;        // buffers using the same data (kept equal in all of them)
    int channels;     // 1 or 2
    int length;       // frames
    int position;     // next frame to play
    int endtime;      // mixer time (paintedtime units) at which the buffer ends
    float volume;     // 0 .. 1
    float pan;        // -1 (left) .. 1 (right)
    int frequency;    // stored, not used by the mixer
    int status;       // 0 stopped, 1 playing once, -1 looping
    int loopstart;    // frame at which a loop restarts
    int leftvol;      // 0 .. 256
    int rightvol;     // 0 .. 256
};

enum { DRV_SOUND_RATE = 22050, DRV_SOUND_BLOCK = 128 };

// Mixer state (drv/drv_mixer.cpp).
extern queue<s_soundbuffer> soundbuffers;
extern int paintbuffer[DRV_SOUND_BLOCK * 2];
extern volatile int paintedtime;
extern int st_buffer_samples;
extern volatile int st_Initialized;
extern float master_volume;

// The audio callback: mixes every playing buffer into `bytes` bytes of signed
// 16-bit stereo (bytes / 4 frames) and advances paintedtime.
void st_mixAudio(void* user, unsigned char* out, int bytes);
// Recomputes the 0..256 left and right volumes from volume and pan.
void drv_sound_ComputeVolumes(s_soundbuffer* b);

// The WAV reader (drv/drv_mixer_wav.cpp), working on a whole file in memory.
struct drv_sound_sWAVINFO {
    int channels;              // 1 or 2
    int rate;                  // source frames per second
    int width;                 // bytes per sample: 1 or 2
    int samples;               // samples to convert (all channels)
    int loopstart;             // source frame of the first cue point, -1 for none
    const unsigned char* data; // first sample
};
// 1 with `info` filled when the file is a WAV that can be played, else 0. Every
// chunk used must lie inside the file.
int drv_sound_ParseWav(const unsigned char* file, int size, drv_sound_sWAVINFO* info);
// Converts the samples to 22050 Hz 16-bit: returns a malloc'ed block of
// frames x channels samples, or null. `loopstart` receives the loop frame (0 = none).
short* drv_sound_ResampleSfx(const drv_sound_sWAVINFO* info, int* frames, int* loopstart);

// Driver operations (drv/drv_sound_sdl.cpp on the handheld and host,
// drv/desktop/drv_sound.cpp over DirectSound on Windows).
int drv_sound_Init(void* arg);
int drv_sound_Exit();
s_soundbuffer* drv_sound_LoadSoundBuffer(int stream, int flags);
s_soundbuffer* drv_sound_CreateSoundBuffer(int bytes, int channels, int bits, int rate);
s_soundbuffer* drv_sound_CloneSoundBuffer(void* buffer);
int drv_sound_ReleaseSoundBuffer(void* buffer);
int drv_sound_Play(void* buffer, int loop);
int drv_sound_Stop(void* buffer);
int drv_sound_GetStatus(void* buffer);
int drv_sound_SetVolume(void* buffer, float v);
// Pan from the second value; the first is unused. The mixer takes -1 (left)
// .. 1 (right); the desktop's DirectSound buffers take (p + 0.6) x 10000
// hundredths of a decibel.
int drv_sound_SetPan(void* buffer, float unused, float p);
// Playback rate in Hz: the desktop's buffers play at it; the mixer keeps it
// but always mixes at its own rate.
int drv_sound_SetFrequency(void* buffer, int hz);
int drv_sound_SetPlayBackPosition(void* buffer, float seconds);
int drv_sound_SetPlayBackPosition(void* buffer, int bytes);
int drv_sound_GetPlayPosition(void* buffer);
float drv_sound_GetPlayLength(void* buffer);
float drv_sound_GetPlayTime(void* buffer);
int drv_sound_LockSoundBuffer(void* buffer, int offset, int bytes, void** first, int* firstlen,
                              void** second, int* secondlen);
int drv_sound_UnlockSoundBuffer(void* buffer, void* first, int firstlen, void* second, int secondlen);

// Holds the output paused (1) or lets it run (0) while it is open; the tests use
// it to drive st_mixAudio themselves.
void drv_sound_HoldOutput(int hold);
