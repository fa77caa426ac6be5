// CMusikPlayer: the game's music. "musikplayer.play <file>" streams one Ogg
// Vorbis file at a time, looping, at the stored volume; every other text that
// begins "musikplayer." is taken and ignored. It also keeps a playlist of file
// names with a random choice. One of the root's global objects; main thread only.
#pragma once
#include "frm/qxfrm_actor.h"
#include "util/queue.h"

class CMusikPlayer : public CActor {
public:
    CMusikPlayer();
    ~CMusikPlayer() override;
    int Message(const char* msg) override;

    void Play(const char* file);
    void Stop();
    void SetVolume(float v);
    // 1 when the file was read (or written) and closed, 0 when it could not be.
    int LoadPlayList(const char* path);
    int SavePlayList(const char* path);
    void PlayRandom();

    int m_lastindex = -1;
    queue<char> m_playlist;  // heap texts owned by the player
    int m_sound = 0;         // the music now loaded, 0 for none
    float m_volume = 1.0f;
};
