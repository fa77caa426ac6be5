// Process-wide flags of the frame loop, kept in the lowest library so that the
// drivers that write them (display, buttons, desktop window) need nothing above.
#pragma once

extern const char* app_name;            // program name without leading dots and slashes
extern unsigned char osmain_bActive;    // frames run only while this is 1
extern unsigned char osmain_endgame;    // non-zero ends the frame loop at the next pass

// Asks the frame loop to end at its next pass: the one way a driver or the game
// requests the end (a closed window, a replay's end, a missing button device).
void osmain_EndGame();
// A display just set up: frames run (active) and no end is requested.
void osmain_DisplayReady();

// app_name from the first command-line argument: skips every leading '.' or '/'.
const char* osmain_AppNameFrom(const char* argv0);
