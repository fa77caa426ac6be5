// The recorded-input session shared by the host stand-in and the desktop
// build: the fixed frame time, the replay that stands in for the live input
// and the recording of every update, and the pacing of frames while a frame
// time is fixed. Each platform supplies its live input and whether it paces by
// default; everything here is plain C++. Environment (read by
// drv_host_InitSession): KORVALIN_FRAMETIME, KORVALIN_RECORD, KORVALIN_REPLAY;
// by drv_host_InitPacing: KORVALIN_PACE.
#include <cerrno>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "drv/drv_host_input.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

static CInputReplay replay;
static bool replaying = false;
static CInputRecorder recorder;

static long updates = 0;  // NextFrame calls since InitSession

static float frametime = 0.0f;  // the fixed frame time this session set, 0 for none
static bool frametime_from_env = false;

static void set_frametime(float seconds) {
    frametime = seconds;
    qxirq_SetFixedDelta(seconds);
    recorder.PutFrameTime(seconds);
}

static void take_replay_frametime() {
    if (!replay.FrameTimeChanged()) return;
    float v = replay.TakeFrameTime();
    if (!frametime_from_env) set_frametime(v);
}

static bool parse_seconds(const char* text, float* out) {
    if (!text || !*text) return false;
    char* stop = nullptr;
    errno = 0;
    float v = strtof(text, &stop);
    if (errno || *stop || !std::isfinite(v) || v <= 0.0f || v > 1.0f) return false;
    *out = v;
    return true;
}

bool drv_host_StartReplay(const char* path) {
    drv_host_StopReplay();
    if (!replay.Open(path)) {
        CDebug::WriteLn("input replay: cannot open \"%s\"", path ? path : "");
        return false;
    }
    replaying = true;
    take_replay_frametime();
    return true;
}

void drv_host_StopReplay() {
    replay.Close();
    replaying = false;
}

bool drv_host_StartRecord(const char* path) {
    drv_host_StopRecord();
    if (!recorder.Open(path)) {
        CDebug::WriteLn("input recording: cannot create \"%s\"", path ? path : "");
        return false;
    }
    // A recording only replays the same with the same frame times.
    if (frametime <= 0.0f) set_frametime(1.0f / 60.0f);
    else recorder.PutFrameTime(frametime);
    return true;
}

void drv_host_StopRecord() { recorder.Close(); }

float drv_host_FrameTime() { return frametime; }

// ---- frame pacing

static bool pacing = false;
static std::chrono::steady_clock::time_point next_deadline;
static bool deadline_set = false;

void drv_host_SetPacing(bool on) {
    pacing = on;
    deadline_set = false;
}

void drv_host_InitPacing(bool by_default) {
    const char* pace = getenv("KORVALIN_PACE");
    drv_host_SetPacing(pace && *pace ? strcmp(pace, "0") != 0 : by_default);
}

// With a fixed frame time the game no longer follows the clock; waiting here
// keeps it at its normal speed on screen. A run that falls behind by more
// than a few frames starts afresh instead of hurrying to catch up.
void drv_host_PaceFrame() {
    using clock = std::chrono::steady_clock;
    float seconds = drv_host_FrameTime();
    if (!pacing || seconds <= 0.0f) {
        deadline_set = false;
        return;
    }
    clock::duration step = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    clock::time_point now = clock::now();
    if (!deadline_set || now - next_deadline > 4 * step) {
        next_deadline = now;
        deadline_set = true;
    } else {
        std::this_thread::sleep_until(next_deadline);
    }
    next_deadline += step;
}

long drv_host_UpdateCount() { return updates; }

void drv_host_InitSession() {
    updates = 0;
    frametime = 0.0f;
    frametime_from_env = false;
    const char* ft = getenv("KORVALIN_FRAMETIME");
    if (ft && *ft) {
        float v;
        if (parse_seconds(ft, &v)) {
            set_frametime(v);
            frametime_from_env = true;
        } else {
            CDebug::WriteLn("KORVALIN_FRAMETIME=%s ignored: seconds above 0 and at most 1 expected", ft);
        }
    }
    const char* rec = getenv("KORVALIN_RECORD");
    if (rec && *rec) drv_host_StartRecord(rec);
    const char* rep = getenv("KORVALIN_REPLAY");
    if (rep && *rep) drv_host_StartReplay(rep);
}

void drv_host_ExitSession() {
    drv_host_StopRecord();
    drv_host_StopReplay();
    if (frametime > 0.0f) qxirq_SetFixedDelta(0.0f);
    frametime = 0.0f;
    frametime_from_env = false;
    deadline_set = false;
}

drv_host_sFRAME drv_host_NextFrame(const drv_host_sFRAME& live) {
    updates++;
    drv_host_sFRAME current = live;
    if (replaying) {
        drv_host_sFRAME f;
        bool end_follows = false;
        switch (replay.Next(&f, &end_follows)) {
            case CInputReplay::FRAME:
                current = f;
                if (end_follows) osmain_EndGame();
                break;
            case CInputReplay::END:
                current = drv_host_sFRAME{0, live.x, live.y, 0};
                osmain_EndGame();
                break;
            default:
                CDebug::WriteLn("input replay finished, the keyboard takes over");
                replaying = false;
                break;
        }
        take_replay_frametime();
    }
    recorder.Put(current);
    return current;
}
