// The console's button device and the mapping of its button word onto key
// codes (see drv_input_gpio.h). Plain POSIX: it builds and is tested on the
// host, where a file or a pipe stands in for "/dev/GPIO".
#include "drv/handheld/drv_input_gpio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/qxdebug.h"
#include "sys/qxosmain.h"

int stickfd = -1;
static bool open_failed = false;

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

uint32_t drv_input_gpio_Read(const char* device) {
    if (stickfd < 0) {
        if (open_failed || !device) return 0;
        stickfd = open(device, O_RDWR | O_NONBLOCK);
        if (stickfd < 0) {
            open_failed = true;
            CDebug::__nil__("GPIO open fail - cannot read buttons");
            osmain_endgame = 1;
            return 0;
        }
    }
    uint32_t word = 0;
    ssize_t got;
    do {
        got = read(stickfd, &word, sizeof word);
    } while (got < 0 && errno == EINTR);
    return got == (ssize_t)sizeof word ? word : 0;
}

void drv_input_gpio_Close() {
    if (stickfd >= 0) close(stickfd);
    stickfd = -1;
    open_failed = false;
}
