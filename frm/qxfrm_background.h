// CBackground: what every state draws first. One object for the whole run
// (the game root's global object, named "background"), so its picture, mode
// and colour carry over from state to state. It ignores visibility, parent
// and clipping: it always covers the target by its mode.
//
// Modes: 0 NONE (nothing), 1 CLEAR (the clear colour), 2 TILE (the picture
// tiled, one tile at the position), 3 TILE_CENTERED (tiled, one tile centred
// on the display and moved by the position), 4 STRETCH (a display-sized
// scaled copy, made once, tiled from the position), 5 SNAPSHOT (the front
// buffer, into which setting the mode copies the back buffer). The picture
// modes clear instead while there is no picture.
//
// It is built before the graphics library starts, so the constructor touches
// no gfx buffer.
#pragma once

#include <cstdint>

#include "frm/qxfrm_layer.h"

class CBackground : public CLayer {
public:
    enum { NONE = 0, CLEAR = 1, TILE = 2, TILE_CENTERED = 3, STRETCH = 4, SNAPSHOT = 5 };

    CBackground();
    ~CBackground() override;

    void Action(float dt) override;
    void Draw(int dest) override { DrawToGfx(dest); }
    bool OnlyPaints() const override { return true; }
    int ParseMsg(const char* key) override;
    void DrawToGfx(int dest);
    // Draws as DrawToGfx does where the next draw will not paint over it:
    // a clear leaves out painted, the area of dest that draw paints whole.
    void DrawAround(int dest, const _RECT& painted);

    int m_gfx = 0;
    int m_stretchgfx = 0;
    uint32_t m_clearcolor = 255;
    int m_mode = CLEAR;

private:
    void BuildStretched();
    void Clear(int dest);
    void Error(const char* key);
};
