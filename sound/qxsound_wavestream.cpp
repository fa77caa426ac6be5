// Ogg Vorbis music streamed through a ring of two halves. The mixer loops over the
// ring while each Update decodes, outside the audio lock, about what was played
// since the last one into the part of the ring behind the play position, so
// that the ring stays nearly a whole ring ahead and no frame decodes much. When
// the file ends, the ring gets silence up to its next end and is switched to
// play once: it plays what was decoded, then that silence, and stops; a looping
// music is then started again from the beginning by the next Update.
#include "sound/qxsound_wavestream.h"

#include <tremor/ivorbisfile.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "sound/qxsound_drv.h"
#include "sound/qxsound_oggcheck.h"
#include "sys/qxdebug.h"

namespace {

qxfile_eSTREAM stream_of(void* src) { return (qxfile_eSTREAM)((intptr_t)src - 1); }

// Consecutive decoder errors after which the rest of a file counts as missing.
const int MAX_DECODE_ERRORS = 64;
// Bytes decoded at a time between two copies into the ring.
const int DECODE_CHUNK = 2048;
// Each update decodes what was played since the last one and this much more,
// until the ring is full again.
const int PASS_MARGIN = 2048;
// Bytes decoded ahead when a looping music starts again from its end.
const int RESTART_AHEAD = 4096;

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
    if (qxsound_CheckOggStream(s) == QXSOUND_SETUP_BROKEN) {
        CDebug::__nil__("Ogg Vorbis setup header refused: a codebook it names is missing or unusable");
        return 0;
    }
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

// Switches the ring to play once, from where it is to its end, in one step for
// the mixer.
void qxsound_CWavestreamOGG::PlayOut() {
    void *first = nullptr, *second = nullptr;
    int firstlen = 0, secondlen = 0;
    drv_sound_LockSoundBuffer(m_ring, 0, 0, &first, &firstlen, &second, &secondlen);
    drv_sound_Stop(m_ring);
    drv_sound_Play(m_ring, 0);
    drv_sound_UnlockSoundBuffer(m_ring, first, firstlen, second, secondlen);
}

// Copies n bytes into the ring at m_head under the audio lock.
void qxsound_CWavestreamOGG::Put(const char* bytes, int n) {
    void *first = nullptr, *second = nullptr;
    int firstlen = 0, secondlen = 0;
    drv_sound_LockSoundBuffer(m_ring, (int)(m_head % RING_BYTES), n, &first, &firstlen, &second, &secondlen);
    if (first && firstlen + secondlen == n) {
        if (bytes) {
            memcpy(first, bytes, firstlen);
            if (second) memcpy(second, bytes + firstlen, secondlen);
        } else {
            memset(first, 0, firstlen);
            if (second) memset(second, 0, secondlen);
        }
    }
    drv_sound_UnlockSoundBuffer(m_ring, first, firstlen, second, secondlen);
    m_head += n;
}

// Decodes the music into the ring up to byte `upto` (whole frames), outside the
// audio lock. At the end of the file the end flag is set; the ring is then to
// stop at the first end of the ring after the last byte of music.
void qxsound_CWavestreamOGG::Decode(long long upto) {
    char chunk[DECODE_CHUNK];
    int errors = 0;
    while (!m_end && m_head < upto) {
        long long room = upto - m_head;
        int want = room < DECODE_CHUNK ? (int)room : DECODE_CHUNK;
        want -= want % m_framesize;
        if (want <= 0) break;
        int got = 0;
        while (got < want) {
            long n = ov_read(m_decoder, chunk + got, want - got, &m_section);
            if (n < 0 && ++errors < MAX_DECODE_ERRORS) continue;  // damaged data: skip it
            if (n <= 0) {
                m_end = 1;
                CloseFile();
                break;
            }
            errors = 0;
            if (n > want - got) n = want - got;
            got += (int)n;
        }
        if (got > 0) Put(chunk, got);
    }
    if (m_end && !m_stop) m_stop = (m_head / RING_BYTES + 1) * RING_BYTES;
}

// Keeps the ring filled up to byte `upto` (at most a whole ring ahead of the
// play position): music while the file lasts, then silence up to the stop,
// and once that is written the ring plays out.
void qxsound_CWavestreamOGG::Keep(long long upto) {
    if (!m_decoder) return;
    const long long limit = m_played + RING_BYTES;
    if (upto > limit) upto = limit;
    Decode(upto);
    if (!m_end || m_playingout) return;
    long long zeros = (m_stop < limit ? m_stop : limit) - m_head;
    if (zeros > 0) Put(nullptr, (int)zeros);
    if (m_head != m_stop) return;
    m_playingout = 1;
    if (drv_sound_GetStatus(m_ring) != 0) PlayOut();  // a stopped ring is started by Start
}

// Starts the ring at the current decoder position and play position m_played
// (bytes into the ring), with `ahead` bytes decoded beyond it.
void qxsound_CWavestreamOGG::Start(int ahead) {
    m_end = 0;
    m_head = 0;
    m_stop = 0;
    m_playingout = 0;
    m_lastpos = (int)m_played;
    drv_sound_Stop(m_ring);
    Keep(m_played + ahead);
    drv_sound_SetPlayBackPosition(m_ring, (int)m_played);
    // A file that ends within what was decoded plays out at once.
    drv_sound_Play(m_ring, m_playingout ? 0 : 1);
}

// Starts the music from its beginning with `ahead` bytes decoded.
void qxsound_CWavestreamOGG::Rewind(int ahead) {
    m_curhalf = 0;
    m_halvesplayed = 0;
    ov_pcm_seek(m_decoder, 0);
    m_played = 0;
    Start(ahead);
}

int qxsound_CWavestreamOGG::Restart(int loop) {
    if (!m_ring) return ERR_RESTART_RING;
    m_loop = loop;
    Rewind(RING_BYTES);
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
    m_halvesplayed = halves;
    m_curhalf = 0;
    m_played = rest;
    Start(RING_BYTES - rest);
    return 0;
}

void qxsound_CWavestreamOGG::Update(float dt) {
    if (!m_ring) return;
    if (drv_sound_GetStatus(m_ring) != 0) {
        int p = drv_sound_GetPlayPosition(m_ring);
        int moved = p - m_lastpos;
        if (moved < 0) moved += RING_BYTES;
        m_played += moved;
        m_lastpos = p;
        if (p < m_halfsize && m_curhalf >= m_halfsize) {
            m_curhalf = 0;
            m_halvesplayed += 2;
        } else if (p >= m_halfsize && m_curhalf < m_halfsize) {
            m_curhalf = m_halfsize;
        }
        Keep(m_head + moved + PASS_MARGIN);
    } else if (m_playingout && m_loop == 1) {
        // The ring played out: the music starts again with a little decoded (a
        // frame's work); the passes that follow fill the ring. A ring stopped
        // before it was switched to play out (qxsound_Stop) stays stopped.
        Rewind(RESTART_AHEAD);
    }
}

qxsound_CWavestream* qxsound_CWavestreamOGG::Clone() { return nullptr; }
