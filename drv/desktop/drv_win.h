// State shared by the desktop drivers: the game window, its flags and the
// mouse as the window procedure sees it. Windows builds only.
#pragma once
#include <windows.h>

#include "drv/desktop/drv_skin.h"

// Client area of the skinned window and the game screen inside it.
enum {
    DRV_WIN_W = DRV_SKIN_W,
    DRV_WIN_H = DRV_SKIN_H,
    DRV_SCREEN_X0 = DRV_SKIN_SCREEN_X0,
    DRV_SCREEN_Y0 = DRV_SKIN_SCREEN_Y0,
    DRV_SCREEN_X1 = DRV_SKIN_SCREEN_X1,
    DRV_SCREEN_Y1 = DRV_SKIN_SCREEN_Y1,
};

extern HWND drv_win_hwnd;
extern HINSTANCE drv_win_instance;

extern unsigned char osmain_bMinimized;
extern unsigned char osmain_bClipcursor;

// Mouse: x, y in client coordinates and a third value set to 1 on every move;
// button bytes left, right, middle (and a spare fourth).
extern int winmouse_dims[3];
extern unsigned char winmouse_Buttons[4];

// Set by every flip: a picture was shown since the last input update.
extern bool drv_win_frame_shown;

// True when the client point lies on the game screen.
bool drv_win_OnScreen(int x, int y);
// Removes and dispatches every pending message of the thread.
void drv_win_PumpMessages();
// A key went down (WM_KEYDOWN): it counts as down in the next key state
// reading even when it is released again before that reading.
void drv_win_KeyWentDown(int vk, LPARAM lp);
// A mouse button (0 left, 1 right, 2 middle) went down on the game screen: it
// counts as down in the next update even when it is up again before it (a
// touchpad's tap sends both at once).
void drv_win_ButtonWentDown(int index);
