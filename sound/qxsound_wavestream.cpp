// Ogg Vorbis music streamed through a ring of two halves. The mixer loops over the
// ring while Update refills the half the play position has just left. When the
// file ends, the ring is switched to play once: it plays what was decoded, then
// silence to the end of the ring, and stops; a looping music is then started again
// from the beginning by the next Update.
#include "sound/qxsound_wavestream.h"

#include <tremor/ivorbisfile.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "sound/qxsound_drv.h"
#include "sys/qxdebug.h"

namespace {

qxfile_eSTREAM stream_of(void* src) { return (qxfile_eSTREAM)((intptr_t)src - 1); }

// Consecutive decoder errors after which the rest of a file counts as missing.
const int MAX_DECODE_ERRORS = 64;

}  // namespace

size_t qxsound_CWaveStream_fread(void* p, size_t size, size_t count, void* src) {
    size_t want = size * count;
    if (want > INT_MAX) want = INT_MAX;
    int rc = qxfile_ReadStream(stream_of(src), p, (int)want);
    const unsigned char* b = (const unsigned char*)p;
    CDebug::__nil__("read: %d bytes rc= %d bytes buffer[0]=%x buffer[1]=%x buffer[2]=%x", (int)want, rc,
                    rc > 0 ? b[0] : 0, rc > 1 ? b[1] : 0, rc > 2 ? b[2] : 0);
    if (rc < 0 || (size_t)rc > want) return 0;  // error codes are no byte counts
    return (size_t)rc;
}

int qxsound_CWaveStream_fseek(void* src, int64_t offset, int whence) {
    CDebug::__nil__("seek: %d mode:%d", (int)offset, whence);
    static const char* const cmds[] = {"SEEK_SET", "SEEK_CUR", "SEEK_END"};
    if (whence < 0 || whence > 2) return -1;
    return qxfile_IoCtlStream(stream_of(src), cmds[whence], qxfile_SeekArg((int)offset));
}

int qxsound_CWaveStream_fclose(void* src) { return 0; }

long qxsound_CWaveStream_ftell(void* src) { return qxfile_IoCtlStream(stream_of(src), "FTELL", nullptr); }

qxsound_CWavestream::~qxsound_CWavestream() {
    if (m_ownstream > 0) qxfile_CloseStream(m_ownstream);
}

qxsound_CWavestream* qxsound_CWavestream::Create(qxfile_eSTREAM s) {
    char magic[3] = {0, 0, 0};
    int n = qxfile_ReadStream(s, magic, 3);
    qxfile_IoCtlStream(s, "SEEK_SET", qxfile_SeekArg(0));
    if (n != 3 || memcmp(magic, "Ogg", 3) != 0) return nullptr;
    qxsound_CWavestreamOGG* ogg = new qxsound_CWavestreamOGG;
    if (!ogg->OpenFile(s)) {
        delete ogg;
        return nullptr;
    }
    return ogg;
}

qxsound_CWavestreamOGG::~qxsound_CWavestreamOGG() {
    if (m_decoder) {
        ov_clear(m_decoder);
        free(m_decoder);
    }
}

int qxsound_CWavestreamOGG::OpenFile(qxfile_eSTREAM s) {
    m_decoder = (OggVorbis_File*)calloc(1, sizeof(OggVorbis_File));
    if (!m_decoder) return 0;
    ov_callbacks cb;
    cb.read_func = qxsound_CWaveStream_fread;
    cb.seek_func = qxsound_CWaveStream_fseek;
    cb.close_func = qxsound_CWaveStream_fclose;
    cb.tell_func = qxsound_CWaveStream_ftell;
    vorbis_info* vi = nullptr;
    if (ov_open_callbacks((void*)(intptr_t)(s + 1), m_decoder, nullptr, 0, cb) != 0 ||
        !(vi = ov_info(m_decoder, -1))) {
        free(m_decoder);  // a failed open has cleared the decoder itself
        m_decoder = nullptr;
        return 0;
    }
    m_channels = vi->channels;
    m_rate = (int)vi->rate;
    m_complength = (int)ov_raw_total(m_decoder, -1);
    m_playlength = (float)ov_time_total(m_decoder, -1) * 0.001f;
    m_bits = 16;
    return 1;
}

void qxsound_CWavestreamOGG::CloseFile() {}

s_soundbuffer* qxsound_CWavestreamOGG::GetSoundBuffer() {
    if (!m_ring) {
        m_halfsize = HALF_BYTES;
        m_framesize = m_channels * 2;
        m_ring = drv_sound_CreateSoundBuffer(RING_BYTES, m_channels, m_bits, m_rate);
    }
    return m_ring;
}

float qxsound_CWavestreamOGG::GetPlayLength() { return m_playlength; }

float qxsound_CWavestreamOGG::GetPlayTime() {
    if (!m_ring || drv_sound_GetStatus(m_ring) == 0) return 0.0f;
    int p = drv_sound_GetPlayPosition(m_ring);
    int halves = m_halvesplayed;
    if (p < m_halfsize && m_curhalf >= m_halfsize) halves += 2;
    return (float)(p + (long long)m_halfsize * halves) * (1.0f / (float)(m_framesize * m_rate));
}

int qxsound_CWavestreamOGG::GetStatus() {
    if (!m_ring || drv_sound_GetStatus(m_ring) == 0) return 0;
    return m_loop == 1 ? -1 : 1;
}

void qxsound_CWavestreamOGG::PlayOut() {
    drv_sound_Stop(m_ring);
    drv_sound_Play(m_ring, 0);
}

void qxsound_CWavestreamOGG::Fill(int start) {
    if (!m_ring || !m_decoder) return;
    void *first, *second;
    int firstlen, secondlen;
    if (m_end) {
        // Half B is left behind after the file ended in half A: silence it and let
        // the ring play out from A.
        if (start == HALF_BYTES && m_playout_pending) {
            drv_sound_LockSoundBuffer(m_ring, start, HALF_BYTES, &first, &firstlen, &second, &secondlen);
            if (first && firstlen == HALF_BYTES) memset(first, 0, HALF_BYTES);
            drv_sound_UnlockSoundBuffer(m_ring, first, firstlen, second, secondlen);
            m_playout_pending = 0;
            PlayOut();
        }
        return;
    }
    drv_sound_LockSoundBuffer(m_ring, start, HALF_BYTES, &first, &firstlen, &second, &secondlen);
    if (first && firstlen == HALF_BYTES) {
        char* w = (char*)first;
        int missing = HALF_BYTES;
        int errors = 0;
        while (missing > 0) {
            long n = ov_read(m_decoder, w, missing, &m_section);
            if (n < 0 && ++errors < MAX_DECODE_ERRORS) continue;  // damaged data: skip it
            if (n <= 0) {
                m_end = 1;
                if (start == HALF_BYTES) CloseFile();
                break;
            }
            errors = 0;
            if (n > missing) n = missing;
            w += n;
            missing -= (int)n;
        }
        // What the file did not fill is silence, not the ring's previous pass.
        if (m_end) memset(w, 0, missing);
    }
    drv_sound_UnlockSoundBuffer(m_ring, first, firstlen, second, secondlen);
    if (m_end) {
        if (start == 0)
            m_playout_pending = 1;
        else
            PlayOut();
    }
}

void qxsound_CWavestreamOGG::FillBufferA() { Fill(0); }
void qxsound_CWavestreamOGG::FillBufferB() { Fill(HALF_BYTES); }

int qxsound_CWavestreamOGG::Restart(int loop) {
    if (!m_ring) return ERR_RESTART_RING;
    m_loop = loop;
    m_curhalf = 0;
    m_halvesplayed = 0;
    m_end = 0;
    m_playout_pending = 0;
    ov_pcm_seek(m_decoder, 0);
    drv_sound_Stop(m_ring);
    FillBufferA();
    FillBufferB();
    drv_sound_SetPlayBackPosition(m_ring, 0);
    drv_sound_Play(m_ring, m_end ? 0 : 1);  // a file shorter than the ring plays out at once
    return 0;
}

int qxsound_CWavestreamOGG::Resume(int loop, float seconds) {
    if (!m_ring) return ERR_RESUME_RING;
    m_loop = loop;
    double frames = (double)m_rate * seconds;
    if (!(frames >= 0)) frames = 0;
    if (frames > INT_MAX / 4) frames = INT_MAX / 4;
    int bytes = (int)frames * m_framesize;
    int halves = bytes / m_halfsize;
    int rest = bytes % m_halfsize;
    if (ov_pcm_seek(m_decoder, (ogg_int64_t)m_halfsize * halves / m_framesize) != 0) {
        CDebug::__nil__("Failed to pcm_seek OggVorbis File\n");
        return ERR_RESUME_SEEK;
    }
    m_end = 0;
    m_playout_pending = 0;
    drv_sound_Stop(m_ring);
    FillBufferA();
    FillBufferB();
    m_halvesplayed = halves;
    m_curhalf = 0;
    drv_sound_SetPlayBackPosition(m_ring, rest);
    drv_sound_Play(m_ring, m_end ? 0 : 1);
    return 0;
}

void qxsound_CWavestreamOGG::Update(float dt) {
    if (!m_ring) return;
    if (drv_sound_GetStatus(m_ring) != 0) {
        int p = drv_sound_GetPlayPosition(m_ring);
        if (p < m_halfsize && m_curhalf >= m_halfsize) {
            FillBufferB();
            m_curhalf = 0;
            if (!m_end) m_halvesplayed += 2;
        } else if (p >= m_halfsize && m_curhalf < m_halfsize) {
            FillBufferA();
            m_curhalf = m_halfsize;
        }
    } else if (m_end && m_loop == 1) {
        Restart(1);
    }
}

qxsound_CWavestream* qxsound_CWavestreamOGG::Clone() { return nullptr; }
