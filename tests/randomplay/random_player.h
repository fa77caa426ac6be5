// The random player of the game's tests: it plans runs of button words of
// every kind (taps and long holds of every button, hard drops, pauses with
// DOWN held, chords, frame time changes) from its seed and plays them frame
// by frame, reacting a little to the screen. The same seed plays the same.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <utility>

#include "drv/drv_input_gpio.h"

namespace randomplay {

// A positive number from the environment (a run's length or seed), else the
// fallback.
inline long env_long(const char* name, long fallback) {
    const char* v = getenv(name);
    if (!v || !*v) return fallback;
    char* end;
    long n = strtol(v, &end, 10);
    return *end || n <= 0 ? fallback : n;
}

// What the player sees of the screen before it chooses a frame's buttons.
struct Screen {
    bool choose = false;     // the choose screen (START starts a level)
    long paused_for = 0;     // frames the playfield has been paused
    bool game_over = false;  // the run's length is reached: the exit chord
};

// Plans runs of button words of every kind (taps and long holds of every
// button, hard drops, pauses with DOWN held, chords, frame time changes) and
// plays them frame by frame, with a few reactions to the screen so that most
// of the run is play: START on the choose screen after a while, the pause
// ended after a while, the exit chord at the end.
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : m_rng(seed) {}

    // The next frame's button word; *frametime is set (else null) when the
    // frame time changes before it.
    uint32_t Next(const Screen& screen, const char** frametime) {
        *frametime = nullptr;
        if (screen.game_over) return m_chord++ < 5 ? GP2X_L | GP2X_R : 0;
        for (;;) {
            if (m_plan.empty()) segment();
            Run& run = m_plan.front();
            if (run.first == FRAMETIME) *frametime = TIMES[run.second % 5];
            if (run.first != FRAMETIME && run.second > 0) break;
            m_plan.pop_front();
        }
        Run& run = m_plan.front();
        uint32_t word = run.first;
        run.second--;
        if (screen.choose && ++m_choose_frames > m_choose_wait) {
            word |= GP2X_START;
            m_choose_frames = 0;
            m_choose_wait = between(1, 300);
        }
        if (screen.paused_for > m_pause_limit && !(m_last & GP2X_VOLUP)) {
            word |= GP2X_VOLUP;
            m_pause_limit = screen.paused_for + between(30, 900);
        }
        m_last = word;
        return word;
    }

private:
    typedef std::pair<uint32_t, int> Run;  // a button word and its frames
    static constexpr uint32_t FRAMETIME = 0xFFFFFFFFu;
    static constexpr const char* TIMES[5] = {"0.0166666675", "0.0166666675", "0.02", "0.0333333351", "0.05"};

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    void put(uint32_t word, int count) {
        if (count >= 1) m_plan.push_back(Run(word, count));
    }
    // Any game button but the shoulders (L + R together end the run).
    uint32_t game_button() {
        static const uint32_t buttons[] = {GP2X_UP,     GP2X_DOWN, GP2X_LEFT,  GP2X_RIGHT, GP2X_A,
                                           GP2X_B,      GP2X_X,    GP2X_Y,     GP2X_PUSH,  GP2X_VOLUP,
                                           GP2X_START,  GP2X_SELECT, GP2X_VOLDOWN, GP2X_L, GP2X_R,
                                           GP2X_UPLEFT, GP2X_DOWNLEFT, GP2X_DOWNRIGHT, GP2X_UPRIGHT};
        return buttons[pick((int)(sizeof buttons / sizeof buttons[0]))];
    }
    uint32_t chord() {
        uint32_t w = 0;
        for (int n = between(1, 4); n > 0; n--) w |= game_button();
        if ((w & (GP2X_L | GP2X_R)) == (GP2X_L | GP2X_R)) w &= ~GP2X_R;
        return w;
    }
    void frametime() { m_plan.push_back(Run(FRAMETIME, pick(5))); }

    void segment() {
        // Weights: falling stones hard-dropped after a little DOWN and
        // pauses with DOWN held are the most frequent (the faults they can
        // show are the hardest to meet).
        static const int weights[13] = {2, 2, 2, 4, 2, 1, 1, 1, 1, 1, 1, 1, 8};
        int r = pick(27), kind = 0;
        while (r >= weights[kind]) r -= weights[kind++];
        switch (kind) {
        case 0:  // taps of one button
            for (int n = between(1, 6); n > 0; n--) {
                put(game_button(), between(1, 3));
                put(0, between(1, 8));
            }
            break;
        case 1:  // a long hold of one button, or of a chord
            put(pick(2) ? game_button() : chord(), between(20, 700));
            break;
        case 2:  // DOWN held long, hard drops on the way
        {
            int held = between(60, 600);
            while (held > 0) {
                int run = between(5, 90);
                put(GP2X_DOWN, run);
                put(GP2X_DOWN | (pick(2) ? GP2X_X : GP2X_PUSH), between(1, 3));
                held -= run;
            }
            put(0, between(1, 4));
            break;
        }
        case 3:  // pause, DOWN held through it, unpause with DOWN still held
            put(GP2X_VOLUP, between(1, 3));
            put(0, between(1, 3));
            put(GP2X_DOWN, between(30, 500));
            put(GP2X_DOWN | GP2X_VOLUP, between(1, 3));
            put(GP2X_DOWN, between(1, 120));
            put(0, between(1, 5));
            break;
        case 4:  // moving and turning while falling
            for (int n = between(3, 20); n > 0; n--) {
                static const uint32_t moves[] = {GP2X_LEFT, GP2X_RIGHT, GP2X_A, GP2X_B, GP2X_UP, GP2X_Y};
                put(moves[pick(6)], between(1, 12));
                put(0, pick(2) ? between(1, 10) : 1);
            }
            break;
        case 5:  // hard drops
            for (int n = between(1, 5); n > 0; n--) {
                put(pick(2) ? GP2X_X : GP2X_PUSH, between(1, 2));
                put(0, between(1, 40));
            }
            break;
        case 6:  // START (from the choose screen into a level)
            put(GP2X_START, between(1, 20));
            put(0, between(1, 30));
            break;
        case 7:  // random chords, changing every few frames
            for (int n = between(5, 60); n > 0; n--) put(chord(), between(1, 6));
            break;
        case 8:  // nothing for a while
            put(0, between(10, 400));
            break;
        case 9:  // the frame time changes
            frametime();
            break;
        case 10:  // sliding along a ledge while DOWN is held
            for (int n = between(2, 10); n > 0; n--)
                put(GP2X_DOWN | (pick(2) ? GP2X_DOWNLEFT : GP2X_DOWNRIGHT), between(1, 25));
            break;
        case 12:  // hard drops of falling stones, DOWN held a little before
            // Each after about the lock delay, so a new stone has come: DOWN
            // (moving it aside at first) for up to 45 frames, then the drop.
            for (int n = between(4, 25); n > 0; n--) {
                put(0, between(20, 40));
                int held = between(1, 45), aside = between(0, held);
                put(pick(2) ? GP2X_DOWNLEFT : GP2X_DOWNRIGHT, aside);
                put(GP2X_DOWN, held - aside);
                put(GP2X_DOWN | (pick(2) ? GP2X_X : GP2X_PUSH), 1);
            }
            put(0, between(1, 4));
            break;
        case 11:  // pause toggles among taps
            for (int n = between(1, 4); n > 0; n--) {
                put(GP2X_VOLUP | (pick(3) ? 0 : GP2X_DOWN), between(1, 3));
                put(pick(2) ? GP2X_DOWN : game_button(), between(1, 100));
            }
            break;
        }
    }

    std::mt19937 m_rng;
    std::deque<Run> m_plan;
    uint32_t m_last = 0;
    int m_chord = 0;
    long m_choose_frames = 0;
    long m_choose_wait = 60;
    long m_pause_limit = 600;
};

}  // namespace randomplay
