// The music player. Each "musikplayer.play" releases the music now loaded, which
// silences it at once, and streams the new file from its beginning.
#include "frm/qxfrm_musikplayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"

CMusikPlayer::CMusikPlayer() {
    strcpy(m_name, "musikplayer");
    m_namelen = (int)strlen(m_name);
}

CMusikPlayer::~CMusikPlayer() {
    Stop();
    while (char* name = m_playlist.GetBack()) free(name);
}

int CMusikPlayer::Message(const char* msg) {
    if (!msg || strncmp(msg, "musikplayer.", 12) != 0) return 0;
    if (strncmp(msg + 11, ".play", 5) != 0) return 1;
    // In "musikplayer.play a.ogg" the dot is at index 11 and the space at 16, so the name starts
    // at 17. Without a name the pointer stays on the closing zero and Play gets an empty text.
    const char* name = msg + 16;  // after "musikplayer.play"
    if (*name) name++;            // the separator, of any kind
    Play(name);
    return 1;
}

void CMusikPlayer::Play(const char* file) {
    // Must come before the load, which overwrites the only handle to the old music.
    Stop();
    m_sound = qxsound_LoadSnd(file, 2);
    qxsound_SetVolume(m_sound, m_volume);
    qxsound_Play(m_sound, 1);
}

void CMusikPlayer::Stop() {
    if (m_sound) qxsound_ReleaseSnd(m_sound);
    // Clearing the handle makes a second Stop harmless, as when the destructor follows one.
    m_sound = 0;
}

void CMusikPlayer::SetVolume(float v) {
    // Kept even when no music is loaded; the next Play applies it.
    m_volume = v;
    if (m_sound) qxsound_SetVolume(m_sound, v);
}

int CMusikPlayer::LoadPlayList(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    while (!feof(f)) {
        char line[256];
        memset(line, 0, sizeof line);
        if (!fgets(line, sizeof line, f)) break;
        for (char* p = line; *p; p++)
            if (*p == '\r' || *p == '\n') *p = 0;
        if (!line[0] || !qxfile_IsFileExisting(line)) continue;
        // Adds to the names already listed; the copy is needed because line is reused for each
        // read.
        m_playlist.PutBack(strdup(line));
    }
    return fclose(f) == 0 ? 1 : 0;
}

int CMusikPlayer::SavePlayList(const char* path) {
    FILE* f = fopen(path, "w");
    if (!f) return 0;
    // Saving empties the list and writes it from the back: a, b, c becomes c, b, a.
    while (char* name = m_playlist.GetBack()) {
        fprintf(f, "%s\n", name);
        free(name);
    }
    return fclose(f) == 0 ? 1 : 0;
}

void CMusikPlayer::PlayRandom() {
    int n = m_playlist.Count();
    if (n == 0) return;
    unsigned i = 0;
    bool other = false;
    // Up to five draws look for an index other than the last: with 4 names and last index 2, a
    // draw of 10 gives 2 and is repeated, 7 gives 3 and is taken. A single name simply plays
    // again.
    for (int k = 0; k < 5 && !other; k++) {
        i = (unsigned)qxirq_GetRand() % (unsigned)n;
        other = (int)i != m_lastindex;
    }
    if (!other) i = (unsigned)m_lastindex;
    m_lastindex = (int)i;
    Play(m_playlist[(int)i]);
}
