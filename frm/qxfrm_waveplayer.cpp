// The wave player's messages. Every text that begins "waveplayer." is taken;
// errors go to the trace channel and change nothing else.
#include "frm/qxfrm_waveplayer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "sound/qxsound.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

CWavePlayer::CWavePlayer() {
    strcpy(m_name, "waveplayer");
    m_namelen = (int)strlen(m_name);
}

CWavePlayer::~CWavePlayer() {
    // The loop ends when GetBack yields null for the empty queue. Channels are released first
    // because their ids are stored only in the record.
    while (sWave* w = m_waves.GetBack()) {
        ReleaseChannels(w);
        free(w->alias);
        delete w;
    }
}

void CWavePlayer::ReleaseChannels(sWave* w) {
    for (int i = 0; i < w->count; i++) qxsound_ReleaseSnd(w->channels[i]);
    // With the count at 0 the record stays usable without channels, and a second release does
    // nothing.
    w->count = 0;
}

sWave* CWavePlayer::FindWave(const char* alias) {
    if (!alias) return nullptr;
    for (int i = 0; i < m_waves.Count(); i++) {
        sWave* w = m_waves[i];
        if (w && w->alias && strcmp(w->alias, alias) == 0) return w;
    }
    return nullptr;
}

static const char* skip_blanks(const char* s) {
    while (*s && isspace((unsigned char)*s)) s++;
    return s;
}

int CWavePlayer::Message(const char* msg) {
    if (!msg || strncmp(msg, "waveplayer.", 11) != 0) return 0;
    const char* cmd = msg + 10;  // from the dot on
    if (strncmp(cmd, ".play", 5) == 0) {
        // While output is off, play and loop messages are dropped, not kept for later; stop still
        // works, so running sounds can be ended.
        if (m_output) Play(skip_blanks(cmd + 5), 0);
    } else if (strncmp(cmd, ".loop", 5) == 0) {
        if (m_output) Play(skip_blanks(cmd + 5), 1);
    } else if (strncmp(cmd, ".stop", 5) == 0) {
        Stop(skip_blanks(cmd + 5));
    } else if (strncmp(cmd, ".set", 4) == 0) {
        float v;
        if (strstr(cmd, "volume") && GetValue_FLOAT(msg, v))
            qxsound_SetMasterVolume(v, v);
        else
            qxfault_Report(qxfault_VALUE, "CWavePlayer()\nError %s", msg);
    } else if (strncmp(cmd, ".enableOutput", 13) == 0) {
        if (!GetValue_BOOL(msg, m_output)) qxfault_Report(qxfault_VALUE, "CWavePlayer()\nError %s", msg);
    } else if (strncmp(cmd, ".add", 4) == 0) {
        Add(msg);
    } else {
        qxfault_Report(qxfault_VALUE, "CWavePlayer\nError:\n%s", msg);
    }
    return 1;
}

void CWavePlayer::Add(const char* msg) {
    char file[256], alias[256] = "";
    int cnt = sWave::MAX_CHANNELS;
    float vol = 1.0f;
    const char* a = strstr(msg, "alias=");
    const char* c = strstr(msg, "cnt=");
    const char* v = strstr(msg, "vol=");
    // An alias or volume that is present but unreadable rejects the message before any existing
    // wave is touched. The result of reading cnt is not checked; the clamp below keeps it within
    // the channel array.
    if (!GetValue_STR(msg, file, 255) || (a && !GetValue_STR(a, alias, 255)) || (v && !GetValue_FLOAT(v, vol))) {
        qxfault_Report(qxfault_VALUE, "CWavePlayer()\nError %s", msg);
        return;
    }
    if (c) GetValue_INT(c, cnt);
    if (cnt > sWave::MAX_CHANNELS) cnt = sWave::MAX_CHANNELS;
    if (cnt < 1) cnt = 1;  // an effect always has a channel to play on

    sWave* w = FindWave(alias);
    // Adding under a known alias replaces its sound but keeps the record. Without "alias=" the
    // alias is "", so a second such wave replaces the first.
    if (w) ReleaseChannels(w);
    int id = qxsound_LoadSnd(file, 0);
    if (!id) {
        CDebug::__nil__("CWavePlayer()\nError loading soundfile %s", file);
        // The old channels were released before loading, so a failed load also costs the previous
        // effect. Its empty record is removed so that the alias is no longer found.
        if (w) {
            m_waves.Remove(w);
            free(w->alias);
            delete w;
        }
        return;
    }
    qxsound_SetVolume(id, vol);
    if (!w) {
        w = new sWave;
        w->alias = strdup(alias);
        w->count = 0;
        m_waves.PutBack(w);
    }
    w->channels[0] = id;
    // Channel 0 holds the loaded sound and the others are clones, which lets one effect overlap
    // itself: cnt=3 gives one loaded sound and two clones. The count is set only after the array
    // is filled.
    for (int i = 1; i < cnt; i++) w->channels[i] = qxsound_CloneSnd(id);
    w->count = cnt;
}

void CWavePlayer::Play(const char* alias, int loop) {
    sWave* w = FindWave(alias);
    if (!w) {
        qxfault_Report(qxfault_UNKNOWN, "CWavePlayer()\nError wave %s not found", alias);
        return;
    }
    // Channels are tried from the top down, so channel 0 is used last. With three channels and
    // only channel 2 busy, channel 1 plays.
    for (int i = w->count - 1; i >= 0; i--) {
        if (qxsound_GetStatus(w->channels[i]) == 0) {
            qxsound_Play(w->channels[i], loop);
            return;
        }
    }
    // Every channel is busy: cut off the highest one playing once, never a loop
    // while a channel playing once exists.
    for (int i = w->count - 1; i >= 0; i--) {
        if (qxsound_GetStatus(w->channels[i]) == 1) {
            qxsound_Play(w->channels[i], loop);
            return;
        }
    }
    // Reached only if no channel was free or playing once, that is, when loops hold them all;
    // channel 0 then gives way.
    if (w->count > 0) qxsound_Play(w->channels[0], loop);
}

void CWavePlayer::Stop(const char* alias) {
    sWave* w = FindWave(alias);
    if (!w) {
        qxfault_Report(qxfault_UNKNOWN, "CWavePlayer()\nError wave %s not found", alias);
        return;
    }
    // Stops every channel of the effect, loops and single plays alike; the channels stay loaded
    // for the next play.
    for (int i = w->count - 1; i >= 0; i--) qxsound_Stop(w->channels[i]);
}
