// The sound library's table and its operations. Loading a name that is already
// loaded clones it: every load is a new, independent voice sharing the samples.
// Freed ids are reused only once the table is full.
#include "sound/qxsound.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "sound/qxsound_drv.h"
#include "sound/qxsound_wavestream.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"

qxsound_sSndEntry* st_static_snd = nullptr;
int num_static_snd = 0;
int cnt_static_snd = 0;

namespace {

const int GROWTH = 20;

qxsound_sSndEntry* entry(int id) {
    if (id < 1 || id >= num_static_snd || !st_static_snd) return nullptr;
    return &st_static_snd[id];
}

// Without an open output the driver makes no buffer and reads nothing. The
// file is read all the same, in the one piece the driver reads it in: what a
// load reads through the archive (the load bar's progress, which draws a
// frame and takes an input update after every block) must not depend on
// whether the machine has a sound output, or the game would go another way.
void read_as_the_driver_would(qxfile_eSTREAM stream) {
    int size = 0;
    qxfile_IoCtlStream(stream, "FILESIZE", &size);
    if (size <= 0 || size > qxfile_LOADTOMEM_MAX) return;
    void* file = malloc((size_t)size);
    if (!file) return;
    qxfile_ReadStream(stream, file, size);
    free(file);
}

// Music files that exist but could not be opened as music in this run (not
// Ogg Vorbis, damaged, a format the mixer refuses): never opened again until
// the library is shut down. A damaged Ogg costs the decoder library memory it
// does not give back (Tremor's failed open leaks), so each costs it once.
std::vector<std::string>& failed_music() {
    static std::vector<std::string> names;
    return names;
}

bool music_failed_before(const std::string& path) {
    for (const std::string& n : failed_music())
        if (n == path) return true;
    return false;
}

void free_table() {
    free(st_static_snd);
    st_static_snd = nullptr;
    num_static_snd = cnt_static_snd = 0;
}

}  // namespace

int qxsound_AllocSnd() {
    while (num_static_snd >= cnt_static_snd) {
        if (num_static_snd > 1) {
            for (int i = 1; i < num_static_snd; i++)
                if (st_static_snd[i].refcount == 0) return i;
        }
        int cap = cnt_static_snd + GROWTH;
        qxsound_sSndEntry* t = (qxsound_sSndEntry*)malloc(sizeof(qxsound_sSndEntry) * cap);
        if (!t) return 0;
        memset(t, 0, sizeof(qxsound_sSndEntry) * cap);
        if (st_static_snd) memcpy(t, st_static_snd, sizeof(qxsound_sSndEntry) * num_static_snd);
        free(st_static_snd);
        st_static_snd = t;
        cnt_static_snd = cap;
    }
    int id = num_static_snd++;
    memset(&st_static_snd[id], 0, sizeof(qxsound_sSndEntry));
    return id;
}

int qxsound_Init(void* arg) {
    free_table();
    qxsound_AllocSnd();  // id 0: never handed out
    return drv_sound_Init(arg);
}

int qxsound_Exit() {
    qxsound_Quiet();
    qxsound_ReleaseAll();
    free_table();
    failed_music().clear();
    return drv_sound_Exit();
}

int qxsound_LoadSnd(const char* file, int flags) {
    if (!file) return 0;
    for (int i = 1; i < num_static_snd; i++) {
        qxsound_sSndEntry* e = &st_static_snd[i];
        if (e->refcount > 0 && e->name && strcmp(e->name, file) == 0) return qxsound_CloneSnd(i);
    }
    int id = qxsound_AllocSnd();
    if (!id) return 0;
    s_soundbuffer* buffer = nullptr;
    qxsound_CWavestream* stream = nullptr;
    if (flags & QXSOUND_STREAM) {
        CDebug::__nil__("qxsound_LoadSound(): %s as STREAM", file);
        std::string path = qxfile_GetRelBasePath(file);
        if (music_failed_before(path)) {
            CDebug::__nil__("qxsound_LoadSound(): %s could not be opened before, not tried again", file);
            return 0;
        }
        int s = qxfile_OpenStream(qxfile_current_stream, path.c_str());
        if (s > 0) {
            stream = qxsound_CWavestream::Create(s);
            if (stream) {
                stream->AdoptStream(s);  // closed with the stream object
                buffer = stream->GetSoundBuffer();
            } else {
                qxfile_CloseStream(s);
            }
            if (!buffer) {
                failed_music().push_back(path);
                const char* fmt = "music %s could not be opened: not tried again in this run";
                CDebug::__nil__(fmt, path.c_str());
                CDebug::WriteLn(fmt, path.c_str());
            }
        }
    } else {
        CDebug::__nil__("qxsound_LoadSound(): %s", file);
        if (qxfile_IoCtlStream(qxfile_current_stream, "OPEN", qxfile_GetRelBasePath(file)) != 0) {
            CDebug::__nil__("qxsound_LoadSound(): OPEN Error: %s", file);
            qxfault_Report(qxfault_MISSING, "file not found: %s", qxfile_GetFullPath(file));
            return 0;
        }
        if (st_Initialized)
            buffer = drv_sound_LoadSoundBuffer(qxfile_current_stream, flags);
        else
            read_as_the_driver_would(qxfile_current_stream);
        qxfile_IoCtlStream(qxfile_current_stream, "CLOSE", nullptr);
        if (!buffer && st_Initialized) {
            CDebug::DisplayMsgBox("%s@%d\nnot a WAV file:\n\"%s\"\n", "qxsound", __LINE__, qxfile_GetFullPath(file));
            qxfault_Report(qxfault_UNDECODABLE, "not a WAV file: %s", qxfile_GetFullPath(file));
        }
    }
    if (!buffer) {
        delete stream;
        return 0;
    }
    qxsound_sSndEntry* e = &st_static_snd[id];
    e->buffer = buffer;
    e->stream = stream;
    e->flags = flags;
    e->name = strdup(file);
    e->refcount = 1;
    return id;
}

int qxsound_CloneSnd(int id) {
    if (!entry(id) || st_static_snd[id].refcount <= 0) return 0;
    int nid = qxsound_AllocSnd();  // may move the table
    if (!nid) return 0;
    qxsound_sSndEntry* src = &st_static_snd[id];
    s_soundbuffer* buffer = drv_sound_CloneSoundBuffer(src->buffer);
    if (!buffer) return 0;
    qxsound_sSndEntry* e = &st_static_snd[nid];
    e->buffer = buffer;
    e->stream = src->stream ? src->stream->Clone() : nullptr;
    e->flags = src->flags;
    e->name = src->name ? strdup(src->name) : nullptr;
    e->refcount = 1;
    return nid;
}

int qxsound_Play(int id, int loop) {
    qxsound_sSndEntry* e = entry(id);
    if (!e) return QXSOUND_ERR_PLAY_ID;
    if (e->stream) return e->stream->Restart(loop);
    if (e->buffer) e->buffer->position = 0;
    return drv_sound_Play(e->buffer, loop);
}

int qxsound_Resume(int id, int loop, float seconds) {
    qxsound_sSndEntry* e = entry(id);
    if (!e) return QXSOUND_ERR_RESUME_ID;
    if (e->stream) return e->stream->Resume(loop, seconds);
    drv_sound_SetPlayBackPosition(e->buffer, seconds);
    return drv_sound_Play(e->buffer, loop);
}

int qxsound_Stop(int id) {
    qxsound_sSndEntry* e = entry(id);
    return e ? drv_sound_Stop(e->buffer) : 0;
}

int qxsound_Quiet() {
    for (int i = 1; i < num_static_snd; i++)
        if (st_static_snd[i].refcount > 0) qxsound_Stop(i);
    return 0;
}

int qxsound_SetVolume(int id, float v) {
    qxsound_sSndEntry* e = entry(id);
    if (!e) return 0;
    if (!(v >= 0.0f)) v = 0.0f;  // NaN too
    if (v > 1.0f) v = 1.0f;
    return drv_sound_SetVolume(e->buffer, v);
}

int qxsound_GetStatus(int id) {
    qxsound_sSndEntry* e = entry(id);
    if (!e) return 0;
    if (e->stream) return e->stream->GetStatus();
    return drv_sound_GetStatus(e->buffer);
}

int qxsound_ReleaseSnd(int id) {
    qxsound_sSndEntry* e = entry(id);
    if (!e || e->refcount <= 0) return 0;
    if (--e->refcount > 0) return 0;
    drv_sound_Stop(e->buffer);
    delete e->stream;
    free(e->name);
    drv_sound_ReleaseSoundBuffer(e->buffer);
    e->stream = nullptr;
    e->name = nullptr;
    e->buffer = nullptr;
    e->flags = 0;
    return 0;
}

int qxsound_ReleaseSnd(const char* part) {
    if (!part) return QXSOUND_ERR_RELEASE_NAME;
    for (int i = 1; i < num_static_snd; i++) {
        qxsound_sSndEntry* e = &st_static_snd[i];
        if (e->refcount > 0 && e->name && strstr(e->name, part)) {
            qxsound_ReleaseSnd(i);
            return 0;
        }
    }
    return QXSOUND_ERR_RELEASE_NAME;
}

int qxsound_ReleaseAll() {
    for (int i = 1; i < num_static_snd; i++)
        if (st_static_snd[i].refcount > 0) qxsound_ReleaseSnd(i);
    return 0;
}

void qxsound_Update(float dt) {
    for (int i = 1; i < num_static_snd; i++) {
        qxsound_sSndEntry* e = &st_static_snd[i];
        if (e->refcount > 0 && e->stream) e->stream->Update(dt);
    }
}

int qxsound_SetMasterVolume(float left, float right) { return 0; }

const char* qxsound_GetName(int id) {
    qxsound_sSndEntry* e = entry(id);
    return e ? e->name : nullptr;
}

float qxsound_GetSndLength(int id) {
    qxsound_sSndEntry* e = entry(id);
    if (!e) return 0.0f;
    if (e->stream) return e->stream->GetPlayLength();
    return drv_sound_GetPlayLength(e->buffer);
}

float qxsound_GetSndPlaytime(int id) {
    qxsound_sSndEntry* e = entry(id);
    if (!e) return 0.0f;
    if (e->stream) return e->stream->GetPlayTime();
    return drv_sound_GetPlayTime(e->buffer);
}
