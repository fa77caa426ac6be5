// Streamed music: a streaming object owns a small looping driver buffer, a ring
// of two halves, and keeps it filled from the file ahead of the mixer. The only
// kind is Ogg Vorbis, decoded by Tremor (integer only). Each qxsound_Update on
// the main thread decodes about what the mixer played since the last one,
// outside the audio lock, into the part of the ring already played; the lock
// is held only to copy the decoded bytes in and to switch the ring to play out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "file/qxfile.h"

struct s_soundbuffer;

class qxsound_CWavestream {
public:
    virtual ~qxsound_CWavestream();
    virtual int OpenFile(qxfile_eSTREAM s) = 0;
    virtual void CloseFile() = 0;
    virtual s_soundbuffer* GetSoundBuffer() = 0;
    virtual float GetPlayLength() = 0;
    virtual float GetPlayTime() = 0;
    virtual int GetStatus() = 0;
    virtual int Restart(int loop) = 0;
    virtual int Resume(int loop, float seconds) = 0;
    virtual void Update(float dt) = 0;
    virtual qxsound_CWavestream* Clone() = 0;

    // Recognises the file (the three bytes "Ogg" at its start) and opens it;
    // null when it is not a stream that can be played.
    static qxsound_CWavestream* Create(qxfile_eSTREAM s);
    // Hands the engine stream s to this object, which closes it when deleted.
    void AdoptStream(qxfile_eSTREAM s) { m_ownstream = s; }

    int m_loop = 0;
    s_soundbuffer* m_ring = nullptr;
    int m_bits = 0;
    int m_channels = 0;
    int m_rate = 0;
    int m_halfsize = 0;
    int m_framesize = 0;
    float m_playlength = 0.0f;
    int m_complength = 0;
    int m_curhalf = 0;
    int m_halvesplayed = 0;

protected:
    qxfile_eSTREAM m_ownstream = 0;
};

struct OggVorbis_File;

class qxsound_CWavestreamOGG : public qxsound_CWavestream {
public:
    enum { RING_BYTES = 25600, HALF_BYTES = 12800 };
    enum { ERR_RESTART_RING = 320, ERR_RESUME_RING = 411, ERR_RESUME_SEEK = 427 };

    ~qxsound_CWavestreamOGG() override;
    int OpenFile(qxfile_eSTREAM s) override;
    void CloseFile() override;
    s_soundbuffer* GetSoundBuffer() override;
    float GetPlayLength() override;
    float GetPlayTime() override;
    int GetStatus() override;
    int Restart(int loop) override;
    int Resume(int loop, float seconds) override;
    void Update(float dt) override;
    qxsound_CWavestream* Clone() override;

    OggVorbis_File* m_decoder = nullptr;
    int m_section = 0;
    char m_end = 0;
    // Counted in bytes since the music was started (Restart, Resume), where
    // byte k of the music lies at byte k % RING_BYTES of the ring: what has been
    // written into the ring, how far the mixer has played, the play position
    // seen last, and once the file has ended, where the ring is to stop (the
    // first end of the ring after the last decoded byte: silence up to it).
    long long m_head = 0;
    long long m_played = 0;
    int m_lastpos = 0;
    long long m_stop = 0;
    char m_playingout = 0;  // switched to play once up to m_stop

private:
    void Start(int ahead);
    void Rewind(int ahead);
    void Keep(long long upto);
    void Decode(long long upto);
    void Put(const char* bytes, int n);
    void PlayOut();
};

// The decoder's input adapters over an engine stream; the data source is the
// stream id + 1.
size_t qxsound_CWaveStream_fread(void* p, size_t size, size_t count, void* src);
int qxsound_CWaveStream_fseek(void* src, int64_t offset, int whence);
int qxsound_CWaveStream_fclose(void* src);
long qxsound_CWaveStream_ftell(void* src);
