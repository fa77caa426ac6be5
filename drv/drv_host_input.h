// The host stand-in for the console's buttons: on this machine the button word
// comes from the SDL keyboard (or from a recorded input file), the pointer from
// the SDL mouse, and a session can be recorded to such a file. See
// drv/host/README.md for the keys, the file format and the environment
// variables.
#pragma once
#include <cstdint>
#include <cstdio>

// What the console's input was during one update.
struct drv_host_sFRAME {
    uint32_t buttons;       // the button word (drv/drv_input_gpio.h)
    int x, y;               // pointer position
    unsigned mousebuttons;  // bit 0 left, bit 1 right, bit 2 middle, bit 3 fourth
};

// One line of a recorded input file.
enum {
    HOSTLINE_EMPTY,      // blank or comment
    HOSTLINE_FRAME,      // button word, optional pointer, optional repeat count
    HOSTLINE_FRAMETIME,  // "frametime <seconds>"
    HOSTLINE_END,        // "end"
    HOSTLINE_BAD,
};

struct drv_host_sLINE {
    int kind;
    drv_host_sFRAME frame;
    bool has_mouse;   // the line gave x, y and the button mask
    uint32_t count;   // updates the frame lasts, at least 1
    float frametime;  // seconds
};

// Parses one line (without its newline); the result is also in out->kind.
int drv_host_ParseReplayLine(const char* line, drv_host_sLINE* out);

// Reads a recorded input file one update at a time.
class CInputReplay {
public:
    enum { FRAME, END, FINISHED };

    ~CInputReplay() { Close(); }
    bool Open(const char* path);
    // Takes a stream already open for reading (and closes it at the end).
    void Attach(FILE* file, const char* name);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The input of the next update. FRAME fills *frame and sets *end_follows
    // when the next line of the file is "end" (the game ends with this
    // update). END: the file asks for the end now. FINISHED: the file is over
    // without an "end" line. END and FINISHED repeat on every later call.
    int Next(drv_host_sFRAME* frame, bool* end_follows);

    // Bad lines go to the log unless this is turned off.
    void ReportBadLines(bool on) { m_report = on; }

    // A "frametime" line met by the last Next; TakeFrameTime clears the flag.
    bool FrameTimeChanged() const { return m_frametime_changed; }
    float TakeFrameTime() {
        m_frametime_changed = false;
        return m_frametime;
    }

private:
    enum { READING, AT_END, AT_FINISH };
    bool ReadLine(drv_host_sLINE* line);  // next meaningful line; false at end of file
    bool Take(drv_host_sLINE* line);      // the looked-ahead line or the next one

    FILE* m_file = nullptr;
    char m_name[256] = "";
    int m_lineno = 0;
    int m_bad_lines = 0;
    bool m_report = true;
    int m_state = READING;
    drv_host_sFRAME m_current = {0, 0, 0, 0};
    uint32_t m_remaining = 0;
    bool m_has_pending = false;
    drv_host_sLINE m_pending;
    float m_frametime = 0.0f;
    bool m_frametime_changed = false;
};

// Writes a recorded input file: runs of equal updates become one line with a
// repeat count; Close writes the final "end".
class CInputRecorder {
public:
    ~CInputRecorder() { Close(); }
    bool Open(const char* path);
    void Attach(FILE* file);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    void Put(const drv_host_sFRAME& frame);
    void PutFrameTime(float seconds);

private:
    void Flush();

    FILE* m_file = nullptr;
    drv_host_sFRAME m_frame = {0, 0, 0, 0};
    uint32_t m_count = 0;
};

// The button word of the host keys held down (SDL key symbols as indices into
// held, n of them): each key's button, with two neighbouring stick directions
// merged into the diagonal contact the console's stick reports.
uint32_t drv_host_ButtonWord(const unsigned char* held, int n);

// The recorded-input session (drv_host_session.cpp), shared with the desktop
// build. InitSession takes the fixed frame time, the recording and the replay
// from the environment (KORVALIN_FRAMETIME, KORVALIN_RECORD, KORVALIN_REPLAY);
// ExitSession ends them and gives the frame time back to the clock.
void drv_host_InitSession();
void drv_host_ExitSession();
// The input of this update: the replayed one while a replay runs (its "end"
// ends the game; a file over without "end" hands over to the live input),
// else the live one; recorded when a recording runs.
drv_host_sFRAME drv_host_NextFrame(const drv_host_sFRAME& live);
// The fixed frame time in force, 0 when the game follows the clock.
float drv_host_FrameTime();

// Replaying and recording by hand. Starting a replay or a recording ends the
// one running.
bool drv_host_StartReplay(const char* path);
void drv_host_StopReplay();
bool drv_host_StartRecord(const char* path);
void drv_host_StopRecord();
// Frame pacing: while on and a fixed frame time is in force, each update waits
// until one frame time has passed since the previous one (drv_host_PaceFrame,
// called by the platform's input update). InitPacing turns it on or off by
// KORVALIN_PACE ("0" off, any other text on), else by the platform's default.
void drv_host_SetPacing(bool on);
void drv_host_InitPacing(bool by_default);
void drv_host_PaceFrame();
// The input of the latest update.
const drv_host_sFRAME& drv_host_CurrentFrame();
// Input updates taken since the session started: the update lines of a
// recording of it, repeat counts included, up to now.
long drv_host_UpdateCount();

// After frame number `frame` (from 1) of the frame loop: the screenshot that
// KORVALIN_SHOTS asks for, if any (drv_host_shots.cpp).
void drv_host_AfterFrame(int frame);
