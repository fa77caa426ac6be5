// Drawing primitives straight into a gfx buffer's pixels: Bresenham lines,
// rectangle outlines and fills, circles from line segments, and the alpha,
// dashed and gradient line families. The colour is converted once per line.
//
// Every line is clipped before its first pixel is written: plain lines to the
// virtual display, the alpha/pattern/gradient family to the display, and both
// always to the buffer's own pixels as well, so a small buffer (the mouse
// pointer's outline) is never written past its end.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"

// Turns line, rectangle and circle requests into pixel writes in the buffer that an id names. A
// request first resolves the id to a driver buffer, which also counts a write, then clips its
// segment, walks it with one shared Bresenham stepper and stores or blends each pixel. Plain
// rectangles, fills and circles are built from plain lines, while the alpha, pattern and gradient
// lines share one walker and differ only in the callback that colours a pixel. The globals below
// hold the state of a line batch, which has to be begun before ending it has any effect.
unsigned char qxgfx_begin_lines = 0;
// Remembered when a batch begins, so that ending it releases the same buffer that was acquired.
int qxgfx_destgfx = 0;
_RECT qxgfx_rect = {0, 0, 0, 0};
unsigned char qxgfx_last_devcolor8 = 0;
uint16_t qxgfx_last_devcolor16 = 0;
// Lowest byte of the device pixel first, the same order in which put_pixel stores a 3-byte pixel.
unsigned char qxgfx_last_devcolorRGB[3] = {0, 0, 0};
uint32_t qxgfx_last_devcolor32 = 0;

// The buffer a primitive draws into (counted as written).
static drv_sGfx* surface_of(int id) {
    // A missing table, an id out of range or a buffer without pixels all give null, which the line
    // primitives turn into a return of 1.
    if (!st_static_gfx || id < 0 || id >= num_static_gfx) return nullptr;
    drv_sGfx* s = st_static_gfx[id].surface;
    if (!s || !s->pixels) return nullptr;
    // Counted before anything is drawn, so even a line that is clipped away entirely raises the
    // counter. Keyed copies use the counter to notice that their stored opaque runs are out of
    // date.
    drv_gfx_Written(s);
    return s;
}

// Shrinks r in place to the part shared with c. Right and bottom are exclusive, so rectangles that
// merely touch give false; r is then left empty or inverted and must not be used.
static bool intersect(_RECT& r, const _RECT& c) {
    if (r.left < c.left) r.left = c.left;
    if (r.top < c.top) r.top = c.top;
    if (r.right > c.right) r.right = c.right;
    if (r.bottom > c.bottom) r.bottom = c.bottom;
    return r.left < r.right && r.top < r.bottom;
}

// ---------------------------------------------------------------------------
// Clipping

enum { kInside = 0, kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// Sets at most one horizontal and one vertical bit. Because right is exclusive, a rectangle from 0
// to 10 has x = 9 inside and x = 10 to the right.
static int outcode(long long x, long long y, const _RECT& r) {
    int c = kInside;
    if (x < r.left) c |= kLeft;
    else if (x > (long long)r.right - 1) c |= kRight;
    if (y < r.top) c |= kTop;
    else if (y > (long long)r.bottom - 1) c |= kBottom;
    return c;
}

// Cohen-Sutherland on 64-bit values, so coordinates far outside cannot overflow.
static bool clip_segment(int& ix1, int& iy1, int& ix2, int& iy2, const _RECT& r) {
    // An empty rectangle has no last column or row, so xmax or ymax would fall before the minimum.
    if (r.left >= r.right || r.top >= r.bottom) return false;
    long long x1 = ix1, y1 = iy1, x2 = ix2, y2 = iy2;
    long long xmin = r.left, xmax = (long long)r.right - 1, ymin = r.top, ymax = (long long)r.bottom - 1;
    int c1 = outcode(x1, y1, r), c2 = outcode(x2, y2, r);
    // Each pass moves one end onto one boundary. The fixed limit ends the loop whatever the
    // rounding does, and a segment still unresolved then counts as invisible.
    for (int guard = 0; guard < 8; guard++) {
        if (!(c1 | c2)) {
            // The caller's coordinates are overwritten only on acceptance; a rejected segment
            // leaves them as they came in.
            ix1 = (int)x1;
            iy1 = (int)y1;
            ix2 = (int)x2;
            iy2 = (int)y2;
            return true;
        }
        // Both ends beyond the same side means nothing is visible. It also protects the divisions
        // below: once past this test, the end being moved lies beyond a side that the other end
        // does not, so the two differ in the coordinate that forms the divisor.
        if (c1 & c2) return false;
        int c = c1 ? c1 : c2;
        long long x, y;
        // Rounded to the nearest pixel on the boundary.
        auto div_round = [](long long n, long long d) {
            // The divisor is made positive first, and negative quotients are rounded by magnitude,
            // so halves go away from zero in both directions: 5/2 gives 3 and -5/2 gives -3.
            if (d < 0) n = -n, d = -d;
            return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
        };
        if (c & kBottom) {
            y = ymax;
            x = x1 + div_round((x2 - x1) * (ymax - y1), y2 - y1);
        } else if (c & kTop) {
            y = ymin;
            x = x1 + div_round((x2 - x1) * (ymin - y1), y2 - y1);
        } else if (c & kRight) {
            x = xmax;
            // For the clip 0,0,10,10 and the line (5,5)-(15,7), the second end is moved to x = 9
            // and y = 5 + round(2 * 4 / 10) = 6.
            y = y1 + div_round((y2 - y1) * (xmax - x1), x2 - x1);
        } else {
            x = xmin;
            y = y1 + div_round((y2 - y1) * (xmin - x1), x2 - x1);
        }
        if (c == c1) {
            x1 = x;
            y1 = y;
            c1 = outcode(x1, y1, r);
        } else {
            x2 = x;
            y2 = y;
            c2 = outcode(x2, y2, r);
        }
    }
    return false;
}

// Returns 0 when part of the line is visible and 1 when none is, the reverse of clip_segment's
// bool. The ends may come back swapped even when the line is rejected.
int qxgfx_ClipLine(int& x1, int& y1, int& x2, int& y2, _RECT& r) {
    // Afterwards x never decreases from the first end to the second. A vertical line keeps the
    // direction it was given.
    if (x1 > x2) {
        int t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    return clip_segment(x1, y1, x2, y2, r) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Bresenham with doubled deltas; the last point is not plotted. plot(x, y, k)
// gets the index k of the pixel along the line.

template <class Plot>
static void bresenham(int x1, int y1, int x2, int y2, Plot plot) {
    // The differences are taken in 64 bits because two int coordinates can lie further apart than
    // an int holds.
    long long dx2 = 2 * std::llabs((long long)x2 - x1);
    long long dy2 = 2 * std::llabs((long long)y2 - y1);
    int sx = x2 >= x1 ? 1 : -1;
    int sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1, k = 0;
    // The longer axis advances on every step and the error term decides when the other follows;
    // equal deltas use the y branch. Identical ends also come here and plot nothing, since y
    // already equals y2.
    if (dy2 >= dx2) {
        long long err = dx2 - (dy2 >> 1);
        while (y != y2) {
            plot(x, y, k++);
            y += sy;
            if (err >= 0) {
                x += sx;
                err -= dy2;
            }
            err += dx2;
        }
    } else {
        // For (0,0)-(4,2) the deltas are 8 and 4 and err starts at 0, which plots (0,0), (1,1),
        // (2,1), (3,2) and stops before (4,2).
        long long err = dy2 - (dx2 >> 1);
        while (x != x2) {
            plot(x, y, k++);
            x += sx;
            if (err >= 0) {
                y += sy;
                err -= dx2;
            }
            err += dy2;
        }
    }
}

// Does no bounds check, so x and y must already be clipped to the buffer. Bytes are stored lowest
// first whatever the CPU's byte order.
static inline void put_pixel(drv_sGfx* s, int x, int y, uint32_t pixel) {
    unsigned char* p = s->pixels + (size_t)y * s->pitch + (size_t)x * s->bytespixel;
    switch (s->bytespixel) {
    case 1: p[0] = (unsigned char)pixel; break;
    case 2: p[0] = pixel & 0xFF; p[1] = (pixel >> 8) & 0xFF; break;
    case 3: p[0] = pixel & 0xFF; p[1] = (pixel >> 8) & 0xFF; p[2] = (pixel >> 16) & 0xFF; break;
    default: p[0] = pixel & 0xFF; p[1] = (pixel >> 8) & 0xFF; p[2] = (pixel >> 16) & 0xFF; p[3] = pixel >> 24; break;
    }
}

// The same precondition as put_pixel. Copying bytes allows any alignment, and for pixels shorter
// than 4 bytes the rest of v stays zero.
static inline uint32_t get_pixel(drv_sGfx* s, int x, int y) {
    const unsigned char* p = s->pixels + (size_t)y * s->pitch + (size_t)x * s->bytespixel;
    uint32_t v = 0;
    memcpy(&v, p, s->bytespixel);
    return v;
}

// Blends colour c into the pixel with weight a (0-255): D + ((S - D) * a >> 8)
// per 8-bit channel. A 32-bit pixel keeps its fourth byte.
static inline void blend_pixel(drv_sGfx* s, int x, int y, uint32_t c, int a) {
    uint32_t old = get_pixel(s, x, y);
    // The global depth is used for the conversion, which relies on every driver buffer being in
    // the display's one format.
    uint32_t d = qxgfx_PixelToColor(old, qxgfx_bitspixel);
    uint32_t out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        int dc = (d >> sh) & 0xFF, sc = (c >> sh) & 0xFF;
        // The shift rounds down, so weight 255 takes 0 towards 255 only as far as 254, while 255
        // towards 0 does reach 0. The result stays between the two channel values.
        int v = dc + (((sc - dc) * a) >> 8);
        out |= (uint32_t)(v & 0xFF) << sh;
    }
    uint32_t pixel = qxgfx_ColorToPixel(out, qxgfx_bitspixel);
    if (s->bytespixel == 4) pixel = (pixel & 0xFFFFFF) | (old & 0xFF000000);
    put_pixel(s, x, y, pixel);
}

// The clip of the plain lines: the virtual display within the buffer.
static bool plain_clip(drv_sGfx* s, _RECT& clip) {
    // Works on a copy, so narrowing the clip to the buffer leaves the global virtual display
    // unchanged.
    clip = qxgfx_VD;
    return intersect(clip, _RECT{0, 0, s->width, s->height});
}

// The clip of the alpha/pattern/gradient family: the display within the buffer.
static bool display_clip(drv_sGfx* s, _RECT& clip) {
    clip = _RECT{0, 0, qxgfx_displaywidth, qxgfx_displayheight};
    return intersect(clip, _RECT{0, 0, s->width, s->height});
}

// ---------------------------------------------------------------------------
// Plain lines, rectangles, circles

int qxgfx_DrawLine(int dst, int x1, int y1, int x2, int y2, uint32_t color) {
    // Returns 1 for an unusable buffer and also for a line that lies wholly outside the clip, so 1
    // is not necessarily an error.
    drv_sGfx* s = surface_of(dst);
    _RECT clip;
    if (!s || !plain_clip(s, clip)) return 1;
    // The end point the line really has (after ordering by x) is not plotted;
    // one that clipping moved onto the boundary is, since the line goes on.
    int ex = x1 > x2 ? x1 : x2, ey = x1 > x2 ? y1 : y2;
    // Overwrites the coordinates by reference, which is why the true end was saved first, using
    // the same ordering test as the swap inside.
    if (qxgfx_ClipLine(x1, y1, x2, y2, clip) != 0) return 1;
    uint32_t pixel = qxgfx_ColorToPixel(color, qxgfx_bitspixel);
    bresenham(x1, y1, x2, y2, [&](int x, int y, int) { put_pixel(s, x, y, pixel); });
    // With columns 0 to 9 visible, (5,5)-(15,5) is clipped to x = 9: the walk plots 5 to 8 and
    // this adds 9. An unclipped (5,5)-(9,5) ends at 8.
    if (x2 != ex || y2 != ey) put_pixel(s, x2, y2, pixel);
    return 0;
}

// Returns 0 whatever the four lines report, so a rectangle partly or wholly off the display is not
// a failure.
int qxgfx_DrawRect(int dst, int x1, int y1, int x2, int y2, uint32_t color) {
    qxgfx_DrawLine(dst, x1, y1, x2, y1, color);
    qxgfx_DrawLine(dst, x2, y1, x2, y2, color);
    qxgfx_DrawLine(dst, x2, y2, x1, y2, color);
    qxgfx_DrawLine(dst, x1, y2, x1, y1, color);
    return 0;
}

int qxgfx_DrawRect(int dst, _RECT* r, uint32_t color) {
    if (!r) return 1;
    return qxgfx_DrawRect(dst, r->left, r->top, r->right, r->bottom, color);
}

// Corners may come in either order. The larger x and y are excluded: (2,3)-(6,5) fills columns 2
// to 5 of rows 3 and 4.
int qxgfx_DrawFillRect(int dst, int x1, int y1, int x2, int y2, uint32_t color) {
    drv_sGfx* s = surface_of(dst);
    if (!s) return 1;
    int l = x1 < x2 ? x1 : x2, r = x1 < x2 ? x2 : x1;
    int t = y1 < y2 ? y1 : y2, b = y1 < y2 ? y2 : y1;
    // Lines outside the clip draw nothing: only the visible span is walked.
    _RECT clip;
    if (!plain_clip(s, clip)) return 0;
    _RECT span = {l, t, r, b};
    if (!intersect(span, clip)) return 0;
    // Runs the lines along the longer side, so that fewer of them are needed.
    if ((long long)r - l >= (long long)b - t) {
        for (int y = span.top; y < span.bottom; y++) qxgfx_DrawLine(dst, l, y, r, y, color);
    } else {
        for (int x = span.left; x < span.right; x++) qxgfx_DrawLine(dst, x, t, x, b, color);
    }
    return 0;
}

int qxgfx_DrawCircle(int dst, int cx, int cy, int r, uint32_t color) {
    // The sign of the radius is ignored; negating in 64 bits also covers the smallest int.
    long long rr = r < 0 ? -(long long)r : r;
    // A circle larger than any buffer could hold is not walked segment by segment.
    if (rr == 0 || rr > (1 << 20)) return rr == 0 ? 0 : 1;
    // The walk starts at (0, rr) and goes through a quarter turn to (-rr, 0), joining rounded
    // points. Radius 2 gives (0,2), (-1,1), (-2,0). The first pass starts and ends on the same
    // point and draws nothing.
    int pa = 0, pi = (int)rr;
    for (long long k = 0; k <= rr; k++) {
        double th = (90.0 * (double)k / (double)rr) * M_PI / 180.0;
        int a = (int)std::floor(-(double)rr * std::sin(th) + 0.5);
        int i = (int)std::floor((double)rr * std::cos(th) + 0.5);
        // Mirroring the one computed segment in both axes yields all four quadrants, so the sine
        // and cosine are needed only for a quarter of the circle.
        qxgfx_DrawLine(dst, cx + pa, cy + pi, cx + a, cy + i, color);
        qxgfx_DrawLine(dst, cx - pa, cy + pi, cx - a, cy + i, color);
        qxgfx_DrawLine(dst, cx + pa, cy - pi, cx + a, cy - i, color);
        qxgfx_DrawLine(dst, cx - pa, cy - pi, cx - a, cy - i, color);
        pa = a;
        pi = i;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Line batches

void qxgfx_LineColor(uint32_t color) {
    // Converted once for the current depth and kept in the variable matching that depth; the
    // others keep their old values.
    uint32_t p = qxgfx_ColorToPixel(color, qxgfx_bitspixel);
    switch (qxgfx_bitspixel) {
    case 8: qxgfx_last_devcolor8 = (unsigned char)p; break;
    case 15:
    case 16: qxgfx_last_devcolor16 = (uint16_t)p; break;
    case 24:
        qxgfx_last_devcolorRGB[0] = p & 0xFF;
        qxgfx_last_devcolorRGB[1] = (p >> 8) & 0xFF;
        qxgfx_last_devcolorRGB[2] = (p >> 16) & 0xFF;
        break;
    default: qxgfx_last_devcolor32 = p; break;
    }
}

void qxgfx_BeginDrawLines(int dst) {
    // A batch that is already open keeps its first destination, and this call is ignored.
    if (qxgfx_begin_lines) return;
    qxgfx_begin_lines = 1;
    qxgfx_destgfx = dst;
    qxgfx_rect = _RECT{0, 0, qxgfx_displaywidth, qxgfx_displayheight};
    qxgfx_GetGFXptr(dst);
}

void qxgfx_BeginDrawLines(int dst, uint32_t color) {
    // Clearing the flag makes the call below take effect even if a batch is open, so the new
    // destination replaces the remembered one.
    qxgfx_begin_lines = 0;
    qxgfx_BeginDrawLines(dst);
    qxgfx_LineColor(color);
}

void qxgfx_EndDrawLines() {
    // Ending without an open batch does nothing, so the buffer is not released a second time.
    if (!qxgfx_begin_lines) return;
    qxgfx_begin_lines = 0;
    qxgfx_UnGetGFXptr(qxgfx_destgfx);
}

// ---------------------------------------------------------------------------
// Alpha, pattern and gradient lines

static inline bool pattern_bit(uint32_t pattern, int k) { return (pattern >> (31 - (k & 31))) & 1; }

// Clips to the display and walks the line; plot(x, y, k, t) also gets the
// position t (0-1 in 1/65536) along the unclipped line from (x1, y1).
template <class Plot>
static int family_line(int dst, int x1, int y1, int x2, int y2, Plot plot) {
    drv_sGfx* s = surface_of(dst);
    _RECT clip;
    if (!s || !display_clip(s, clip)) return 1;
    // Clipping changes the parameters, but gradient positions are measured along the whole line,
    // so the original ends are kept.
    int ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    // Unlike qxgfx_ClipLine this does not order the ends, so patterns and gradients run from the
    // caller's first point even when the line goes left.
    if (!clip_segment(x1, y1, x2, y2, clip)) return 1;
    bool xmajor = std::llabs((long long)ox2 - ox1) >= std::llabs((long long)oy2 - oy1);
    // The sign is kept: from x = 10 to x = 0, the pixel at 5 has along -5 and span -10, so t is
    // 32768, halfway.
    long long span = xmajor ? (long long)ox2 - ox1 : (long long)oy2 - oy1;
    auto at = [&](int x, int y, int k) {
        long long along = xmajor ? (long long)x - ox1 : (long long)y - oy1;
        int t = span == 0 ? 0 : (int)((along * 65536) / span);
        plot(s, x, y, k, t);
    };
    // Carries the pixel index past the walk, so that an extra end pixel takes the next pattern bit
    // instead of repeating one.
    int count = 0;
    bresenham(x1, y1, x2, y2, [&](int x, int y, int k) {
        at(x, y, k);
        count = k + 1;
    });
    // An end point moved onto the boundary by clipping is plotted (see qxgfx_DrawLine).
    if (x2 != ox2 || y2 != oy2) at(x2, y2, count);
    return 0;
}

// Blends the three low bytes separately and leaves the top byte zero. t = 0 gives c1 and 65536
// gives c2; adding 32768 rounds to nearest, so 0 to 255 at the halfway point gives 128.
static inline uint32_t mix(uint32_t c1, uint32_t c2, int t) {
    uint32_t out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        int a = (c1 >> sh) & 0xFF, b = (c2 >> sh) & 0xFF;
        int v = a + (int)(((long long)(b - a) * t + 32768) >> 16);
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        out |= (uint32_t)v << sh;
    }
    return out;
}

// The colour is passed on unconverted because blending works on colour channels, not on device
// pixels.
int qxgfx_DrawLineAlpha(int dst, int x1, int y1, int x2, int y2, unsigned char a, uint32_t color) {
    return family_line(dst, x1, y1, x2, y2,
                       [&](drv_sGfx* s, int x, int y, int, int) { blend_pixel(s, x, y, color, a); });
}

int qxgfx_DrawPatternLine(int dst, int x1, int y1, int x2, int y2, uint32_t pattern, uint32_t color) {
    // An empty pattern succeeds before the destination is even looked up.
    if (pattern == 0) return 0;
    // A solid pattern becomes a plain line, so it is clipped to the virtual display rather than to
    // the display.
    if (pattern == 0xFFFFFFFFu) return qxgfx_DrawLine(dst, x1, y1, x2, y2, color);
    uint32_t pixel = qxgfx_ColorToPixel(color, qxgfx_bitspixel);
    return family_line(dst, x1, y1, x2, y2, [&](drv_sGfx* s, int x, int y, int k, int) {
        // Bits are used from the highest down and repeat every 32 pixels: 0xF0F0F0F0 draws four
        // and skips four. k counts from the first visible pixel, so the pattern starts afresh at a
        // clipped end.
        if (pattern_bit(pattern, k)) put_pixel(s, x, y, pixel);
    });
}

int qxgfx_DrawPatternLineAlpha(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                               unsigned char a, uint32_t color) {
    if (pattern == 0) return 0;
    return family_line(dst, x1, y1, x2, y2, [&](drv_sGfx* s, int x, int y, int k, int) {
        if (pattern_bit(pattern, k)) blend_pixel(s, x, y, color, a);
    });
}

int qxgfx_DrawGradientLine(int dst, int x1, int y1, int x2, int y2, uint32_t c1, uint32_t c2) {
    return family_line(dst, x1, y1, x2, y2, [&](drv_sGfx* s, int x, int y, int, int t) {
        // The colour changes along the line, so it has to be converted for each pixel here.
        put_pixel(s, x, y, qxgfx_ColorToPixel(mix(c1, c2, t), qxgfx_bitspixel));
    });
}

int qxgfx_DrawPatternGradientLine(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                                  uint32_t c1, uint32_t c2) {
    if (pattern == 0) return 0;
    return family_line(dst, x1, y1, x2, y2, [&](drv_sGfx* s, int x, int y, int k, int t) {
        // Gaps skip the conversion but still advance t, so the colour after a gap fits its
        // position on the line.
        if (pattern_bit(pattern, k)) put_pixel(s, x, y, qxgfx_ColorToPixel(mix(c1, c2, t), qxgfx_bitspixel));
    });
}

// Rectangle outlines of four lines of one kind, in the order of qxgfx_DrawRect.
template <class Line>
static int outline(int x1, int y1, int x2, int y2, Line line) {
    // family_line stops before its end pixel and the next side starts on it, so a corner is not
    // blended twice. An alpha outline (0,0)-(4,3) touches 4 + 3 + 4 + 3 = 14 different pixels.
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
    return 0;
}

// The results of the single lines are dropped, so this returns 0 even if nothing was visible.
int qxgfx_DrawRectAlpha(int dst, int x1, int y1, int x2, int y2, unsigned char a, uint32_t color) {
    return outline(x1, y1, x2, y2,
                   [&](int a1, int b1, int a2, int b2) { qxgfx_DrawLineAlpha(dst, a1, b1, a2, b2, a, color); });
}

int qxgfx_DrawRectAlpha(int dst, _RECT* r, unsigned char a, uint32_t color) {
    // A null rectangle is the only case that returns 1 here.
    return r ? qxgfx_DrawRectAlpha(dst, r->left, r->top, r->right, r->bottom, a, color) : 1;
}

int qxgfx_DrawPatternRect(int dst, int x1, int y1, int x2, int y2, uint32_t pattern, uint32_t color) {
    // Each side is a separate line, so the pattern begins again with its highest bit at every
    // corner.
    return outline(x1, y1, x2, y2, [&](int a1, int b1, int a2, int b2) {
        qxgfx_DrawPatternLine(dst, a1, b1, a2, b2, pattern, color);
    });
}

int qxgfx_DrawPatternRect(int dst, _RECT* r, uint32_t pattern, uint32_t color) {
    return r ? qxgfx_DrawPatternRect(dst, r->left, r->top, r->right, r->bottom, pattern, color) : 1;
}

int qxgfx_DrawPatternRectAlpha(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                               unsigned char a, uint32_t color) {
    return outline(x1, y1, x2, y2, [&](int a1, int b1, int a2, int b2) {
        qxgfx_DrawPatternLineAlpha(dst, a1, b1, a2, b2, pattern, a, color);
    });
}

int qxgfx_DrawPatternRectAlpha(int dst, _RECT* r, uint32_t pattern, unsigned char a, uint32_t color) {
    return r ? qxgfx_DrawPatternRectAlpha(dst, r->left, r->top, r->right, r->bottom, pattern, a, color) : 1;
}

int qxgfx_DrawGradientRect(int dst, int x1, int y1, int x2, int y2, uint32_t c1, uint32_t c2) {
    // Each side runs the full gradient from c1 to c2, so the colour jumps back to c1 at each
    // corner.
    return outline(x1, y1, x2, y2, [&](int a1, int b1, int a2, int b2) {
        qxgfx_DrawGradientLine(dst, a1, b1, a2, b2, c1, c2);
    });
}

int qxgfx_DrawGradientRect(int dst, _RECT* r, uint32_t c1, uint32_t c2) {
    return r ? qxgfx_DrawGradientRect(dst, r->left, r->top, r->right, r->bottom, c1, c2) : 1;
}

int qxgfx_DrawPatternGradientRect(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                                  uint32_t c1, uint32_t c2) {
    // Pattern and gradient both restart on every side, since neither position is carried from one
    // line to the next.
    return outline(x1, y1, x2, y2, [&](int a1, int b1, int a2, int b2) {
        qxgfx_DrawPatternGradientLine(dst, a1, b1, a2, b2, pattern, c1, c2);
    });
}

int qxgfx_DrawPatternGradientRect(int dst, _RECT* r, uint32_t pattern, uint32_t c1, uint32_t c2) {
    return r ? qxgfx_DrawPatternGradientRect(dst, r->left, r->top, r->right, r->bottom, pattern, c1, c2) : 1;
}
