// qxsound: the game's sounds by integer id, like qxgfx gives pictures. A table of
// entries, each with a driver sound buffer (or a streaming object that owns one),
// with load, play, stop, volume and release. Id 0 is reserved: 0 means no sound.
// Nothing here touches samples; the driver and its mixer do (sound/qxsound_drv.h).
// Main thread only.
#pragma once

struct s_soundbuffer;
class qxsound_CWavestream;

struct qxsound_sSndEntry {
    int refcount;                 // 0 marks a free entry
    s_soundbuffer* buffer;
    char* name;                   // heap copy of the file name
    int flags;                    // the load flags
    qxsound_CWavestream* stream;  // streamed music, or null
};

// Load flags: load as a stream (music); other bits are stored and not used.
enum { QXSOUND_STREAM = 2 };

// Result codes (0 is success).
enum {
    QXSOUND_ERR_PLAY_ID = 330,
    QXSOUND_ERR_RELEASE_NAME = 411,
    QXSOUND_ERR_RESUME_ID = 435,
};

extern qxsound_sSndEntry* st_static_snd;
extern int num_static_snd;  // highest id in use + 1
extern int cnt_static_snd;  // capacity

int qxsound_Init(void* arg);
int qxsound_Exit();
int qxsound_AllocSnd();
int qxsound_LoadSnd(const char* file, int flags);
int qxsound_CloneSnd(int id);
int qxsound_Play(int id, int loop);
int qxsound_Resume(int id, int loop, float seconds);
int qxsound_Stop(int id);
int qxsound_Quiet();
int qxsound_SetVolume(int id, float v);
int qxsound_GetStatus(int id);
int qxsound_ReleaseSnd(int id);
int qxsound_ReleaseSnd(const char* part);
int qxsound_ReleaseAll();
void qxsound_Update(float dt);
int qxsound_SetMasterVolume(float left, float right);
const char* qxsound_GetName(int id);
float qxsound_GetSndLength(int id);
float qxsound_GetSndPlaytime(int id);
