// CWavePlayer: the game's sound effects by alias. A script registers each effect
// once ("waveplayer.add file=turn.wav alias=turn cnt=2") and the game then plays
// it ("waveplayer.play turn"). Each effect has up to 8 channels, the first loaded
// from the file and the others clones sharing its samples, so an effect can
// overlap itself; when every channel is busy a playing one is restarted.
// One of the root's global objects; main thread only; it draws nothing.
#pragma once
#include "frm/qxfrm_actor.h"
#include "util/queue.h"

struct sWave {
    enum { MAX_CHANNELS = 8 };
    char* alias;                 // heap text, compared exactly
    int channels[MAX_CHANNELS];  // sound ids
    int count;                   // 1 .. 8
};

class CWavePlayer : public CActor {
public:
    CWavePlayer();
    ~CWavePlayer() override;
    int Message(const char* msg) override;
    sWave* FindWave(const char* alias);

    bool m_output = true;  // false: play and loop requests are ignored
    queue<sWave> m_waves;  // in the order they were added

private:
    void Add(const char* msg);
    void Play(const char* alias, int loop);
    void Stop(const char* alias);
    static void ReleaseChannels(sWave* w);
};
