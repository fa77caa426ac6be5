// The console's button device: one read of its button word (the mapping onto
// key codes is drv_input_map.cpp). Plain POSIX: it builds and is tested on the
// host, where a file or a pipe stands in for "/dev/GPIO".
#include "drv/drv_input_gpio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/qxdebug.h"
#include "sys/qxosmain.h"

int stickfd = -1;
static bool open_failed = false;

uint32_t drv_input_gpio_Read(const char* device) {
    if (stickfd < 0) {
        if (open_failed || !device) return 0;
        stickfd = open(device, O_RDWR | O_NONBLOCK);
        if (stickfd < 0) {
            open_failed = true;
            CDebug::__nil__("GPIO open fail - cannot read buttons");
            osmain_EndGame();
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
