// The console's button word mapped onto the key codes the game reads. Plain
// C++: the handheld reads the word from its button device, the host stand-in
// and the desktop build's replays make the same word from a keyboard or a
// recorded input file.
#include <cstring>

#include "drv/drv_input_gpio.h"

struct button_key {
    uint32_t bits;
    int code;
};

// A diagonal contact belongs to both of its directions.
static const button_key button_keys[] = {
    {GP2X_UP | GP2X_UPLEFT | GP2X_UPRIGHT, 176},           // CursorUp
    {GP2X_UPLEFT | GP2X_LEFT | GP2X_DOWNLEFT, 177},        // CursorLeft
    {GP2X_DOWNLEFT | GP2X_DOWN | GP2X_DOWNRIGHT, 179},     // CursorDown
    {GP2X_DOWNRIGHT | GP2X_RIGHT | GP2X_UPRIGHT, 178},     // CursorRight
    {GP2X_START, 160},                                     // F1
    {GP2X_SELECT, 161},                                    // F2
    {GP2X_L, 209},                                         // ControlLeft
    {GP2X_R, 210},                                         // ControlRight
    {GP2X_A, 'A'},
    {GP2X_B, 'B'},
    {GP2X_X, 'X'},
    {GP2X_Y, 'Y'},
    {GP2X_VOLUP, 180},                                     // PageUp
    {GP2X_VOLDOWN, 181},                                   // PageDown
    {GP2X_PUSH, ' '},
};

void drv_input_MapButtons(uint32_t word, unsigned char* states, int n) {
    if (!states || n <= 0) return;
    memset(states, 0, (size_t)n);
    for (const button_key& b : button_keys)
        if ((word & b.bits) && b.code < n) states[b.code] = 1;
}

uint32_t drv_input_StickContacts(uint32_t word) {
    static const uint32_t diagonals[4][3] = {
        {GP2X_UP, GP2X_LEFT, GP2X_UPLEFT},
        {GP2X_UP, GP2X_RIGHT, GP2X_UPRIGHT},
        {GP2X_DOWN, GP2X_LEFT, GP2X_DOWNLEFT},
        {GP2X_DOWN, GP2X_RIGHT, GP2X_DOWNRIGHT},
    };
    for (const auto& d : diagonals)
        if ((word & d[0]) && (word & d[1])) word = (word & ~(d[0] | d[1])) | d[2];
    return word;
}
