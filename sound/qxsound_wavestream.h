// Streamed music: a streaming object owns a small looping driver buffer, a ring
// of two halves, and refills each half from the file while the mixer plays the
// other. The only kind is Ogg Vorbis, decoded by Tremor (integer only). Refills
// run on the main thread (qxsound_Update) under the audio lock.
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

    void FillBufferA();
    void FillBufferB();

    OggVorbis_File* m_decoder = nullptr;
    int m_section = 0;
    char m_end = 0;
    // The file ended while half A was refilled: half B still holds what was
    // played before, so the ring plays out only once the position is back in A.
    char m_playout_pending = 0;

private:
    void Fill(int start);
    void PlayOut();
};

// The decoder's input adapters over an engine stream; the data source is the
// stream id + 1.
size_t qxsound_CWaveStream_fread(void* p, size_t size, size_t count, void* src);
int qxsound_CWaveStream_fseek(void* src, int64_t offset, int whence);
int qxsound_CWaveStream_fclose(void* src);
long qxsound_CWaveStream_ftell(void* src);
