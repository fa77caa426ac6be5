// The web build's own driver functions: what its main loop calls between
// passes, and what the page calls into (keys, pointer, focus), exported to
// JavaScript by their C names.
#pragma once

// Shows the latest flipped picture on the page's canvas, if there is a new one.
void drv_web_Present();

extern "C" {
// A key of the PC keyboard (or an on-screen button giving one) went down or
// up, named by its physical code (KeyboardEvent.code: "ArrowLeft", "KeyA",
// "ControlLeft"...). Returns 1 when the key is one of the game's, so the page
// keeps the browser from acting on it too.
int drv_web_Key(const char* code, int down);
// The pointer in display pixels and its buttons (bit 0 left, 1 right, 2 middle).
void drv_web_Pointer(int x, int y, int buttons);
// The page lost the input focus: no key or button stays held.
void drv_web_ReleaseAll();
}
