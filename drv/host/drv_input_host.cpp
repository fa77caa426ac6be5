// The host build's input layer, standing in for the console's button device:
// the button word comes from the SDL keyboard (keys listed in
// drv/host/README.md) or from a recorded input file, the pointer from the SDL
// mouse or the same file. The word then goes through the console's own button
// mapping, so the game sees exactly the key codes the handheld would give.
//
// This layer is the program's event pump: each update drains SDL's event
// queue (a closed window ends the game, as on the desktop). No typed
// characters, like the console. Environment (read once by drv_input_Init):
// KORVALIN_REPLAY, KORVALIN_RECORD, KORVALIN_FRAMETIME, KORVALIN_PACE.
#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "drv/drv_input_gpio.h"
#include "drv/drv_host_input.h"
#include "gfx/qxgfx_drv.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

static unsigned char held[SDLK_LAST];
static int live_x, live_y;
static unsigned live_buttons;
// Keys and mouse buttons that went down since the last update: a tap that is
// over before the update (down and up between two frames) still counts as
// held in that one update, so it is seen once, live and in a recording.
static unsigned char went_down[SDLK_LAST];
static unsigned buttons_went_down;

static drv_host_sFRAME current = {0, 0, 0, 0};

struct host_key {
    int key;
    uint32_t bits;
};

static const host_key host_keys[] = {
    {SDLK_UP, GP2X_UP},           {SDLK_DOWN, GP2X_DOWN},          {SDLK_LEFT, GP2X_LEFT},
    {SDLK_RIGHT, GP2X_RIGHT},     {SDLK_KP8, GP2X_UP},             {SDLK_KP2, GP2X_DOWN},
    {SDLK_KP4, GP2X_LEFT},        {SDLK_KP6, GP2X_RIGHT},          {SDLK_KP7, GP2X_UPLEFT},
    {SDLK_KP9, GP2X_UPRIGHT},     {SDLK_KP1, GP2X_DOWNLEFT},       {SDLK_KP3, GP2X_DOWNRIGHT},
    {SDLK_KP5, GP2X_PUSH},        {SDLK_SPACE, GP2X_PUSH},         {SDLK_RETURN, GP2X_START},
    {SDLK_KP_ENTER, GP2X_START},  {SDLK_F1, GP2X_START},           {SDLK_BACKSPACE, GP2X_SELECT},
    {SDLK_F2, GP2X_SELECT},       {SDLK_LCTRL, GP2X_L},            {SDLK_RCTRL, GP2X_R},
    {SDLK_a, GP2X_A},             {SDLK_b, GP2X_B},                {SDLK_x, GP2X_X},
    {SDLK_y, GP2X_Y},             {SDLK_PAGEUP, GP2X_VOLUP},       {SDLK_PAGEDOWN, GP2X_VOLDOWN},
};

uint32_t drv_host_ButtonWord(const unsigned char* keys, int n) {
    uint32_t w = 0;
    for (const host_key& k : host_keys)
        if (k.key < n && keys[k.key]) w |= k.bits;
    return drv_input_StickContacts(w);
}

static unsigned mouse_bit(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;  // the wheel is no button of the pointer
    }
}

// The window shows the game screen enlarged; the pointer is wanted in game
// screen pixels.
static int window_to_screen(int v) {
    return drv_gfx_present_scale > 1 ? v / drv_gfx_present_scale : v;
}

static void pump_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (ev.key.keysym.sym > 0 && ev.key.keysym.sym < SDLK_LAST) {
                    held[ev.key.keysym.sym] = ev.type == SDL_KEYDOWN;
                    if (ev.type == SDL_KEYDOWN) went_down[ev.key.keysym.sym] = 1;
                }
                break;
            case SDL_MOUSEMOTION:
                live_x = window_to_screen(ev.motion.x);
                live_y = window_to_screen(ev.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                live_x = window_to_screen(ev.button.x);
                live_y = window_to_screen(ev.button.y);
                if (ev.type == SDL_MOUSEBUTTONDOWN) {
                    live_buttons |= mouse_bit(ev.button.button);
                    buttons_went_down |= mouse_bit(ev.button.button);
                } else {
                    live_buttons &= ~mouse_bit(ev.button.button);
                }
                break;
            case SDL_ACTIVEEVENT:
                // Releases never arrive while another window has the input,
                // so nothing may stay held across a loss of focus.
                if ((ev.active.state & SDL_APPINPUTFOCUS) && !ev.active.gain) {
                    memset(held, 0, sizeof held);
                    live_buttons = 0;
                }
                break;
            case SDL_QUIT:
                osmain_EndGame();
                break;
            default:
                break;
        }
    }
}

const drv_host_sFRAME& drv_host_CurrentFrame() { return current; }

void drv_input_Init(void*) {
    memset(held, 0, sizeof held);
    memset(went_down, 0, sizeof went_down);
    live_x = live_y = 0;
    live_buttons = 0;
    buttons_went_down = 0;
    current = drv_host_sFRAME{0, 0, 0, 0};
    drv_host_InitSession();

    // Paced by default only where someone watches: not under SDL's dummy driver.
    const char* video = getenv("SDL_VIDEODRIVER");
    bool headless = video && strcmp(video, "dummy") == 0;
    drv_host_InitPacing(!headless);
}

void drv_input_Exit() {
    drv_host_ExitSession();
}

void drv_input_Update() {
    pump_events();

    unsigned char seen[SDLK_LAST];
    for (int k = 0; k < SDLK_LAST; k++) seen[k] = held[k] | went_down[k];
    drv_host_sFRAME live = {drv_host_ButtonWord(seen, SDLK_LAST), live_x, live_y, live_buttons | buttons_went_down};
    memset(went_down, 0, sizeof went_down);
    buttons_went_down = 0;
    current = drv_host_NextFrame(live);

    drv_input_pointer[0] = current.x;
    drv_input_pointer[1] = current.y;
    drv_input_pointer[2] = 0;
    for (int b = 0; b < 4; b++) drv_input_pointer_buttons[b] = (current.mousebuttons >> b) & 1;

    drv_host_PaceFrame();
    qxinput_UpdateDevices();
}

unsigned drv_keyboard_joystick_read() { return current.buttons; }
