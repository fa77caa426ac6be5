/*
 * Holds the frame loop's flags and program name; setting up a display clears an end requested
 * before it.
 */
#include "sys/qxosmain.h"

const char* app_name = "";
unsigned char osmain_bActive = 1;
unsigned char osmain_endgame = 0;

void osmain_EndGame() { osmain_endgame = 1; }

void osmain_DisplayReady() {
    osmain_bActive = 1;
    osmain_endgame = 0;
}

const char* osmain_AppNameFrom(const char* argv0) {
    if (!argv0) return "";
    while (*argv0 == '.' || *argv0 == '/') argv0++;
    return argv0;
}
