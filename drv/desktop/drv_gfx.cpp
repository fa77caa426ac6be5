// Desktop display driver: the skinned window. A 640 x 480 client area shows the
// handheld skin (drawn on paint only) cut to the console's outline, and every
// flip converts the 320 x 240 RGB565 back buffer to RGB555 into a DIB section
// drawn at the game screen's place. The window procedure keeps the activity
// flags and the mouse state that the input driver reports.
//
// Runs on the main thread only; messages are pumped by drv_input_Update.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "drv/desktop/drv_skin.h"
#include "drv/desktop/drv_win.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "gfx/qxgfx_texture.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

int sys_w = 320;
int sys_h = 240;
int sys_bpp = 16;
int sys_fullscreen_bpp = 16;
int drv_gfx_present_scale = 1;

HWND drv_win_hwnd = nullptr;
bool drv_win_frame_shown = false;
HINSTANCE drv_win_instance = nullptr;
unsigned char osmain_bMinimized = 0;
unsigned char osmain_bClipcursor = 0;
int winmouse_dims[3];
unsigned char winmouse_Buttons[4];

static const char kClassName[] = "tiermarkClass";
static const DWORD kStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static const DWORD kExStyle = WS_EX_APPWINDOW;

static HBITMAP skin_bitmap = nullptr;
static HBITMAP dib = nullptr;
static uint16_t* dib_pixels = nullptr;
static bool class_registered = false;

bool drv_win_OnScreen(int x, int y) {
    return x >= DRV_SCREEN_X0 && x < DRV_SCREEN_X1 && y >= DRV_SCREEN_Y0 && y < DRV_SCREEN_Y1;
}

// The skin as a GDI bitmap in the desktop's own depth: decoded to 32 bits, then
// RGB565 for a 16-bit desktop, BGR24 for 24 bits, kept for 32 bits.
static HBITMAP make_skin_bitmap() {
    _texture pic = {};
    if (drv_tex_ReadTextureMem(drv_skin_png, drv_skin_png_size, &pic) != 0) {
        CDebug::__nil__("skin picture cannot be decoded");
        return nullptr;
    }
    _texture rgba = {};
    HBITMAP bmp = nullptr;
    if (txAllocTexture(&rgba, pic.width, pic.height, TX_BGRA32) == 0 && txCopyTexture(&rgba, &pic) == 0) {
        HDC screen = GetDC(nullptr);
        int planes = GetDeviceCaps(screen, PLANES);
        int bits = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
        int format = bits == 16 ? TX_RGB565 : bits == 24 ? TX_BGR24 : TX_BGRA32;
        _texture out = {};
        if (format == TX_BGRA32) {
            bmp = CreateBitmap(rgba.width, rgba.height, planes, bits, rgba.data);
        } else if (txAllocTexture(&out, rgba.width, rgba.height, format) == 0 && txCopyTexture(&out, &rgba) == 0) {
            bmp = CreateBitmap(out.width, out.height, planes, bits, out.data);
        }
        txFreeTexture(&out);
    }
    txFreeTexture(&rgba);
    txFreeTexture(&pic);
    return bmp;
}

// The window region: the client rectangle exclusive-or every outline rectangle
// (which lie inside it), placed on the client area within the window. Exactly
// the client: a larger one would show a line of the frame at the right and
// bottom edges.
static void set_outline_region(HWND hwnd) {
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    RECT win;
    GetWindowRect(hwnd, &win);
    // SetWindowRgn takes window coordinates; the offset of the client area
    // inside the window moves the outline onto the client.
    int ox = origin.x - win.left, oy = origin.y - win.top;
    HRGN region = CreateRectRgn(ox, oy, ox + DRV_WIN_W, oy + DRV_WIN_H);
    for (int i = 0; i < drv_skin_outline_count; i++) {
        const drv_sSkinRect& r = drv_skin_outline[i];
        HRGN part = CreateRectRgn(ox + r.left, oy + r.top, ox + r.right, oy + r.bottom);
        CombineRgn(region, region, part, RGN_XOR);
        DeleteObject(part);
    }
    // The caption stays, so the window keeps its title and system menu.
    HRGN caption = CreateRectRgn(0, 0, win.right - win.left, oy);
    CombineRgn(region, region, caption, RGN_OR);
    DeleteObject(caption);
    if (!SetWindowRgn(hwnd, region, TRUE)) DeleteObject(region);
}

static void clip_cursor_to_window(HWND hwnd) {
    if (!osmain_bClipcursor) return;
    RECT r;
    GetWindowRect(hwnd, &r);
    int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
    r.left += fx;
    r.right -= fx;
    r.top += fy;
    r.bottom -= fy;
    ClipCursor(&r);
}

// ShowCursor keeps a count; the window hides the cursor once while active and
// gives it back when it loses the focus, however many messages arrive.
static bool cursor_hidden = false;

static void became_active(HWND hwnd) {
    osmain_bActive = 1;
    osmain_bMinimized = IsIconic(hwnd) ? 1 : 0;
    if (!cursor_hidden) {
        ShowCursor(FALSE);
        cursor_hidden = true;
    }
    clip_cursor_to_window(hwnd);
}

static void became_inactive(HWND hwnd) {
    osmain_bActive = 0;
    osmain_bMinimized = IsIconic(hwnd) ? 1 : 0;
    if (cursor_hidden) {
        ShowCursor(TRUE);
        cursor_hidden = false;
    }
    ClipCursor(nullptr);
}

static void set_button(int index, int down, LPARAM lp) {
    int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
    if (!drv_win_OnScreen(x, y)) return;
    winmouse_Buttons[index] = (unsigned char)down;
    if (down) drv_win_ButtonWentDown(index);
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (skin_bitmap) {
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, skin_bitmap);
                BitBlt(dc, 0, 0, DRV_WIN_W, DRV_WIN_H, mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            drv_win_KeyWentDown((int)wp, lp);
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) became_inactive(hwnd);
            else became_active(hwnd);
            break;
        case WM_MOVE:
            became_active(hwnd);
            break;
        case WM_SIZE:
            if (wp != SIZE_MINIMIZED) became_active(hwnd);
            else osmain_bMinimized = 1;
            break;
        case WM_DESTROY:
            became_inactive(hwnd);
            break;
        case WM_CLOSE:
            PostQuitMessage(0);
            osmain_EndGame();
            return 0;
        case WM_SETCURSOR: {
            if (osmain_bActive) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(hwnd, &p);
                if (drv_win_OnScreen(p.x, p.y)) {
                    SetCursor(nullptr);
                    return TRUE;
                }
            }
            break;
        }
        case WM_MOUSEMOVE: {
            int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
            winmouse_dims[0] = x;
            winmouse_dims[1] = y;
            winmouse_dims[2] = 1;
            if (drv_win_OnScreen(x, y)) {
                winmouse_Buttons[0] = (wp & MK_LBUTTON) ? 1 : 0;
                winmouse_Buttons[1] = (wp & MK_RBUTTON) ? 1 : 0;
                winmouse_Buttons[2] = (wp & MK_MBUTTON) ? 1 : 0;
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
            if (drv_win_OnScreen(x, y)) {
                winmouse_Buttons[0] = 1;
                drv_win_ButtonWentDown(0);
            } else {
                // Dragging by the skin: as if the caption had been pressed.
                ReleaseCapture();
                SendMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            }
            return 0;
        }
        case WM_LBUTTONUP: set_button(0, 0, lp); return 0;
        case WM_RBUTTONDOWN: set_button(1, 1, lp); return 0;
        case WM_RBUTTONUP: set_button(1, 0, lp); return 0;
        case WM_MBUTTONDOWN: set_button(2, 1, lp); return 0;
        case WM_MBUTTONUP: set_button(2, 0, lp); return 0;
        case WM_DISPLAYCHANGE:
            if (!qxgfx_fullscreen && qxgfx_displaywidth)
                qxgfx_SetDisplayMode(qxgfx_displaywidth, qxgfx_displayheight, qxgfx_bitspixel, qxgfx_fullscreen != 0,
                                     qxgfx_refreshrate);
            break;
        case WM_SYSCOMMAND:
            switch (wp & 0xFFF0) {
                case SC_MAXIMIZE:
                    qxgfx_ToggleFullscreen();
                    qxirq_ResetTime();
                    return 0;
                case SC_KEYMENU:
                case SC_HOTKEY:
                case SC_DEFAULT:
                case SC_CONTEXTHELP:
                case SC_HSCROLL:
                    return 0;
                case SC_SIZE:
                    if (qxgfx_fullscreen) return 0;
                    break;
            }
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int drv_gfx_Init(void* param) {
    CDebug::__nil__("drv_gfx_Init(%x)", (unsigned)(uintptr_t)param);
    sys_w = 320;
    sys_h = 240;
    sys_bpp = 16;
    qxgfx_bitspixel = 16;
    qxgfx_pixsize = 2;
    if (!drv_win_instance) drv_win_instance = GetModuleHandleA(nullptr);

    if (!class_registered) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = drv_win_instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszMenuName = kClassName;
        wc.lpszClassName = kClassName;
        class_registered = RegisterClassA(&wc) != 0;
    }

    RECT r = {0, 0, DRV_WIN_W, DRV_WIN_H};
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    int ww = r.right - r.left, wh = r.bottom - r.top;
    int dw = GetSystemMetrics(SM_CXSCREEN), dh = GetSystemMetrics(SM_CYSCREEN);
    int x = (dw - ww > 0 ? dw - ww : 0) >> 1;
    int y = (dh - wh > 0 ? dh - wh : 0) >> 1;

    if (!skin_bitmap) skin_bitmap = make_skin_bitmap();

    drv_win_hwnd = CreateWindowExA(kExStyle, kClassName, app_name && *app_name ? app_name : "korvalin-demo-gp2x",
                                   kStyle, x, y, ww, wh, nullptr, nullptr, drv_win_instance, nullptr);
    if (!drv_win_hwnd) {
        CDebug::__nil__("CreateWindowEx failed");
        return 1;
    }
    ShowWindow(drv_win_hwnd, SW_SHOWNORMAL);
    UpdateWindow(drv_win_hwnd);
    SetFocus(drv_win_hwnd);
    osmain_DisplayReady();
    set_outline_region(drv_win_hwnd);
    return 0;
}

void drv_gfx_Exit() {
    CDebug::__nil__("drv_gfx_Exit()");
    if (drv_win_hwnd) DestroyWindow(drv_win_hwnd);
    drv_win_hwnd = nullptr;
    if (dib) DeleteObject(dib);
    dib = nullptr;
    dib_pixels = nullptr;
    if (skin_bitmap) DeleteObject(skin_bitmap);
    skin_bitmap = nullptr;
    ClipCursor(nullptr);
}

int drv_gfx_SetDisplayMode(int w, int h, int bpp, bool fullscreen, int refresh) {
    drv_gfx_PlaceDisplay(w, h);
    if (bpp != 16) {
        CDebug::__nil__("SetDisplayMode() failed, unsupported bitdepth %d", bpp);
        return 2;
    }
    qxgfx_displaywidth = 320;
    qxgfx_displayheight = 240;
    qxgfx_refreshrate = 0;
    sys_fullscreen_bpp = bpp;
    return 0;
}

void drv_gfx_ReleaseMode() { CDebug::__nil__("drv_gfx_ReleaseMode()"); }

void drv_gfx_WaitVBI() {}

// The window's picture is made from the back buffer at each flip: it stays heap memory.
unsigned char* drv_gfx_ScreenPixels(int, int, int*) { return nullptr; }

// Windows' 16-bit DIBs are RGB555: green loses its lowest bit.
static void convert_565_to_555(uint16_t* dst, const uint16_t* src, int n) {
    for (int i = 0; i < n; i++) {
        uint16_t p = src[i];
        dst[i] = (uint16_t)(((p >> 6) << 5) | (p & 0x1F));
    }
}

int drv_gfx_FlipScreen(void* back, bool wait) {
    drv_win_frame_shown = true;
    drv_sGfx* b = (drv_sGfx*)back;
    if (!b || !b->pixels || !drv_win_hwnd) return 0;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 320;
    bi.bmiHeader.biHeight = -240;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 16;
    bi.bmiHeader.biCompression = BI_RGB;
    if (!dib) {
        void* bits = nullptr;
        dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dib) return 1;
        dib_pixels = (uint16_t*)bits;
    }
    // The back buffer is the 320 x 240 display; a smaller one fills the top left.
    int w = b->width < 320 ? b->width : 320;
    int h = b->height < 240 ? b->height : 240;
    if (b->bytespixel != 2) return 1;
    if (w < 320 || h < 240) memset(dib_pixels, 0, 320 * 240 * 2);
    for (int yy = 0; yy < h; yy++)
        convert_565_to_555(dib_pixels + yy * 320, (const uint16_t*)(b->pixels + (size_t)yy * b->pitch), w);
    HDC dc = GetDC(drv_win_hwnd);
    SetDIBitsToDevice(dc, DRV_SCREEN_X0, DRV_SCREEN_Y0, 320, 240, 0, 0, 0, 240, dib_pixels, &bi, DIB_RGB_COLORS);
    ReleaseDC(drv_win_hwnd, dc);
    return 0;
}
