// Check program of the desktop drivers, run under Wine by tests/desktop/run.sh:
// opens the skinned window through the graphics library, shows a test picture
// on the game screen, plays a tone through DirectSound, and reports what the
// drivers saw to "drvcheck.txt": the refused display depth, the sound buffer
// operations, every mapped key that went down, every press of the left mouse
// button with the pointer's game screen position, and where the client area
// lies at the start and at the end (dragging by the skin moves the window).
// It ends when the window is closed, when both Ctrl keys are down, or after
// 60 seconds.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "drv/desktop/drv_win.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sound/qxsound.h"
#include "sound/qxsound_drv.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

// The test picture: a colour gradient (red across, green down, blue in bands)
// in RGB565, whose RGB555 conversion the screenshot checks pixel by pixel.
static uint16_t pattern(int x, int y) {
    int r = (x * 31) / 319, g = (y * 63) / 239, b = ((x / 40 + y / 30) & 1) ? 31 : 0;
    return (uint16_t)(r << 11 | g << 5 | b);
}

static void draw_pattern() {
    drv_sGfx* back = st_static_gfx && num_static_gfx > 0 ? st_static_gfx[0].surface : nullptr;
    if (!back || !back->pixels) return;
    for (int y = 0; y < back->height && y < 240; y++)
        for (int x = 0; x < back->width && x < 320; x++)
            ((uint16_t*)(back->pixels + (size_t)y * back->pitch))[x] = pattern(x, y);
}

static int sound_check(FILE* out) {
    // One second of a 440 Hz tone, 16-bit mono at 22050 Hz, written through a lock.
    const int rate = 22050, bytes = rate * 2;
    s_soundbuffer* b = drv_sound_CreateSoundBuffer(bytes, 1, 16, rate);
    if (!b) {
        fprintf(out, "sound: none\n");
        return 0;
    }
    void *p1 = nullptr, *p2 = nullptr;
    int l1 = 0, l2 = 0;
    int lock = drv_sound_LockSoundBuffer(b, 0, bytes, &p1, &l1, &p2, &l2);
    if (lock == 0) {
        for (int i = 0; i < l1 / 2; i++) ((int16_t*)p1)[i] = (int16_t)(8000 * sin(i * 2 * M_PI * 440 / rate));
        drv_sound_UnlockSoundBuffer(b, p1, l1, p2, l2);
    }
    drv_sound_SetVolume(b, 1.0f);
    int play = drv_sound_Play(b, 0);
    int status = drv_sound_GetStatus(b);
    int loop = drv_sound_Play(b, 1);
    int status_loop = drv_sound_GetStatus(b);
    drv_sound_Stop(b);
    int stopped = drv_sound_GetStatus(b);
    fprintf(out, "sound: lock %d length %.2f play %d status %d loop %d status %d stopped %d\n", lock,
            drv_sound_GetPlayLength(b), play, status, loop, status_loop, stopped);
    drv_sound_ReleaseSoundBuffer(b);
    return 1;
}

int main(int, char**) {
    app_name = "qx_desktop_check";
    FILE* out = fopen("drvcheck.txt", "w");
    if (!out) return 3;
    drv_irq_Init(nullptr);
    qxgfx_Init(nullptr);
    int sound = qxsound_Init(nullptr);
    qxinput_Init(nullptr);
    fprintf(out, "mode32: %d\n", qxgfx_SetDisplayMode(320, 240, 32, false, 0) != 0 ? 1 : 0);
    int mode = qxgfx_SetDisplayMode(320, 240, 16, false, 0);
    fprintf(out, "mode16: %d\n", mode);
    fprintf(out, "sound init: %d\n", sound);
    // Where the client area lies on the screen, for the screenshot comparison.
    POINT origin = {0, 0};
    ClientToScreen(drv_win_hwnd, &origin);
    fprintf(out, "client: %ld %ld\n", (long)origin.x, (long)origin.y);
    sound_check(out);
    fflush(out);

    unsigned char was[256] = {};
    unsigned char was_left = 0;
    DWORD start = GetTickCount();
    int result = 0;
    while (!osmain_endgame) {
        draw_pattern();
        qxgfx_FlipScreen(false);
        qxinput_Update();
        for (int k = 0; k < 256; k++) {
            if (qxinput_Keys[k] && !was[k]) fprintf(out, "key %d\n", k);
            was[k] = qxinput_Keys[k];
        }
        int xyz[3];
        unsigned char buttons[4];
        drv_input_mouse_GetPosition(xyz);
        drv_input_mouse_GetButtonStates(buttons, 4);
        if (buttons[0] && !was_left) fprintf(out, "press %d %d\n", xyz[0], xyz[1]);
        was_left = buttons[0];
        if (qxinput_Keys[209] && qxinput_Keys[210]) {
            fprintf(out, "exit chord\n");
            break;
        }
        if (GetTickCount() - start > 60000) {
            fprintf(out, "timeout\n");
            result = 2;
            break;
        }
        fflush(out);
        Sleep(10);
    }
    if (osmain_endgame) fprintf(out, "closed\n");
    origin = POINT{0, 0};
    ClientToScreen(drv_win_hwnd, &origin);
    fprintf(out, "client-end: %ld %ld\n", (long)origin.x, (long)origin.y);
    fclose(out);
    drv_irq_Exit();
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
    return result;
}
