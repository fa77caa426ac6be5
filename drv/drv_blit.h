// The blitters: the platform-independent pixel movers under qxgfx_BLIT and its
// relatives. Each entry point without a depth suffix picks its member _8, _15,
// _16, _24 or _32 by qxgfx_bitspixel at every call (any other depth runs the
// 8-bit member).
//
// Blitters never clip: the front ends (gfx/qxgfx_blit.cpp) hand over a position
// and a source rectangle lying inside both buffers. Buffers are drv_sGfx records
// (gfx/qxgfx_drv.h); the void* arguments are drv_sGfx*.
//
// drv_blitref_* is a slow, plain reference implementation of every formula,
// written pixel by pixel with the channel arithmetic spelled out; the tests
// compare every fast member against it.
#pragma once
#include <cstdint>

#include "gfx/qxgfx.h"

struct drv_sGfx;

// Simple modes: the dispatch value of flags is 0 or a single one of the bits
// 0x1 ... 0x400. Any other combination is handed on to drv_blit_s.
int drv_blit_BLIT(void* dst, void* src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx);
// One effect mode with strength a (1-255) and effect colour 0x00RRGGBB.
int drv_blit_Fx(void* dst, void* src, int x, int y, _RECT* s, int flags, unsigned char a,
                uint32_t colour);
// The combined per-pixel pipeline (keys, weights, effect, destination weight).
int drv_blit_s(void* dst, void* src, int x, int y, _RECT* s, int flags, qxgfx_sBLITFX* fx);
// The combined pipeline with a constant colour as source, over rectangle d.
int drv_blit_c(void* dst, uint32_t colour, _RECT* d, int flags, qxgfx_sBLITFX* fx);
// Copies the source mask bytes of r to the destination mask at (x, y).
int drv_blit_Mask(void* dst, void* src, int x, int y, _RECT* r);
// Nearest-neighbour scaling of s (unclipped) into d (clipped; cut holds the
// amounts the clip took off each side of the full drawn rectangle).
int drv_blit_Stretch(void* dst, _RECT* d, void* src, _RECT* s, _RECT* cut, float sx, float sy);
int drv_blit_StretchMask(void* dst, _RECT* d, void* src, _RECT* s, _RECT* cut, float sx, float sy);
// Copies the overlapping top-left area of two buffers.
int drv_blit_BLITFast(void* dst, void* src);
// Fills r (null: the whole buffer) with a colour.
int drv_blit_Clear(void* dst, uint32_t colour, _RECT* r);
// A picture about to be copied with its colour key many times as it is (one
// just loaded and keyed): what its keyed copies keep is made now, not at the
// second of them (a state's loading pays for it instead of a frame).
void drv_blit_PrepareKeyed(void* g);

// Rotation into new driver buffers (free with drv_gfx_DeleteGfx). The corners
// outside the turned picture get mask 0 and, when fill_key is set and the
// source's key is enabled, the key colour (else black).
drv_sGfx* drv_blit_Rotate(void* src, _RECT* r, float angle, int* w, int* h, bool fill_key);
drv_sGfx* drv_blit_Rotate90(void* src, _RECT* r);
drv_sGfx* drv_blit_Rotate180(void* src, _RECT* r);
drv_sGfx* drv_blit_Rotate270(void* src, _RECT* r);
// Rotation by an angle in degrees within [-45, 45] by three shears.
drv_sGfx* drv_blit_rotate45(void* src, float angle, uint32_t fill);
// Horizontal shear: each row moves by k times its distance from the middle
// row, rounded to whole pixels, into a buffer wide enough for every row;
// vertical shear likewise by columns. Uncovered pixels get the fill pixel
// (in the buffers' format) and mask 0.
drv_sGfx* drv_blit_SkewH(void* src, float k, uint32_t fill);
drv_sGfx* drv_blit_SkewV(void* src, float k, uint32_t fill);

// Members per depth.
#define QX_BLIT_DEPTH_MEMBERS(DEPTH)                                                            \
    int drv_blit_BLIT_##DEPTH(void* dst, void* src, int x, int y, _RECT* r, int flags,           \
                              qxgfx_sBLITFX* fx);                                                \
    int drv_blit_Fx_##DEPTH(void* dst, void* src, int x, int y, _RECT* s, int flags,             \
                            unsigned char a, uint32_t colour);                                   \
    int drv_blit_s_##DEPTH(void* dst, void* src, int x, int y, _RECT* s, int flags,              \
                           qxgfx_sBLITFX* fx);                                                   \
    int drv_blit_c_##DEPTH(void* dst, uint32_t colour, _RECT* dr, int flags, qxgfx_sBLITFX* fx); \
    int drv_blit_Stretch_##DEPTH(void* dst, _RECT* dr, void* src, _RECT* s, _RECT* cut,          \
                                 float sx, float sy);                                            \
    int drv_blit_Clear_##DEPTH(void* dst, uint32_t colour, _RECT* r);
QX_BLIT_DEPTH_MEMBERS(8)
QX_BLIT_DEPTH_MEMBERS(15)
QX_BLIT_DEPTH_MEMBERS(16)
QX_BLIT_DEPTH_MEMBERS(24)
QX_BLIT_DEPTH_MEMBERS(32)
#undef QX_BLIT_DEPTH_MEMBERS

// Reference implementation (tests only; slow on purpose, same arguments and
// results as the fast entry points, depth taken from qxgfx_bitspixel).
int drv_blitref_BLIT(void* dst, void* src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx);
int drv_blitref_Fx(void* dst, void* src, int x, int y, _RECT* s, int flags, unsigned char a,
                   uint32_t colour);
int drv_blitref_s(void* dst, void* src, int x, int y, _RECT* s, int flags, qxgfx_sBLITFX* fx);
int drv_blitref_c(void* dst, uint32_t colour, _RECT* d, int flags, qxgfx_sBLITFX* fx);
int drv_blitref_Stretch(void* dst, _RECT* d, void* src, _RECT* s, _RECT* cut, float sx, float sy,
                        bool mask);
