// Checks of what the player aims at, run after every frame of a real game
// (the random play and the recorded level replays):
//   - the landing shadow: in a frame without a move or a turn, a falling
//     stone's shadow stays where it was, and a stone that lands (by itself or
//     by a hard drop) rests exactly where the shadow of the frame before
//     showed it (so, by a run of such frames, every shadow shown since the
//     last move, turn or row clear);
//   - the stone is never drawn inside the stack or the floor;
//   - nothing drawn over the well (the layers above it, the mini map)
//     changes a pixel of the stone's columns from the stone's top down to the
//     bottom of the display: the stone, its shadow, the cells between them and
//     the stack under it; a layer that covers the whole display (the pause
//     screen, a fading veil, the victory screen) is a screen of its own, and
//     while the game is paused one must be there.
#pragma once

#include <cstring>
#include <sstream>
#include <string>

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_layersurface.h"
#include "frm/qxfrm_root.h"
#include "game/layergame.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"

namespace aimcheck {

// Whether a key that moves or turns the stone is down, or went down, in this
// update: the input that may change where the stone lands. (Dropping, the
// accelerated fall and the pause do not: a hard drop must land on the shadow.)
inline bool AimInput() {
    static const int keys[] = {176, 89, 177, 65, 178, 66};
    for (int k : keys)
        if (qxinput_Keys[k] || qxplayfield::Pressed(k)) return true;
    return false;
}

// A surface of the current state that covers the whole display.
inline bool IsScreen(const CLayer* l) {
    const CLayerSurface* s = dynamic_cast<const CLayerSurface*>(l);
    if (!s || !s->m_visible || s->m_parent) return false;
    return s->m_pos.x <= 0 && s->m_pos.y <= 0 && s->m_pos.x + (float)(s->m_rect.right - s->m_rect.left) >= (float)qxgfx_displaywidth &&
           s->m_pos.y + (float)(s->m_rect.bottom - s->m_rect.top) >= (float)qxgfx_displayheight;
}

class Checker {
public:
    // Before a frame: the input its Action will read (the loop updates the
    // input after a frame, for the next one).
    void BeforeFrame() { m_input = AimInput(); }

    // After a frame of the level whose playfield is `well` (null: none). Empty
    // when all is well, else what is wrong.
    std::string AfterFrame(CLayerGame* well, CLayerFactory* layers) {
        std::string grid(CBlock::m_arr, sizeof CBlock::m_arr);
        bool input = m_input;
        std::string wrong;
        if (well && well->m_cur) wrong = shadow(well, grid, input);
        else m_prev.valid = false;
        if (wrong.empty() && well && well->m_cur && well->m_effecttimer <= 0 && !well->m_gameover) {
            wrong = inside(well);
            if (wrong.empty()) wrong = covered(well, layers);
        }
        m_grid = grid;
        return wrong;
    }

    long shadows_checked = 0;   // landings foreseen by the shadow
    long cover_checked = 0;     // frames whose aim was checked for cover

private:
    struct Prediction {
        bool valid = false;
        const CBlock* stone = nullptr;
        std::string pattern;
        int col = 0, row = 0;
    };

    std::string shadow(CLayerGame* well, const std::string& grid, bool input) {
        const CBlock* s = well->m_cur;
        bool falling = well->m_effecttimer <= 0 && well->m_locktimer <= 0 && !well->m_gameover;
        bool landed = well->m_effecttimer <= 0 && well->m_locktimer > 0 && !well->m_gameover;
        std::ostringstream why;
        if (m_prev.valid && !input && s == m_prev.stone && grid == m_grid && s->m_pattern == m_prev.pattern) {
            int row = falling ? well->landing_row() : s->m_row;
            if ((falling || landed) && (s->m_col != m_prev.col || row != m_prev.row)) {
                why << (landed ? "the stone '" : "the shadow of stone '") << s->m_letter << "' "
                    << (landed ? "landed" : "moved") << " at column " << s->m_col << ", row " << row
                    << "; the shadow of the frame before was at column " << m_prev.col << ", row " << m_prev.row
                    << " (stone y = " << s->m_pos.y << ")";
                return why.str();
            }
            if (landed) shadows_checked++;
        }
        m_prev.valid = falling;
        if (falling) {
            m_prev.stone = s;
            m_prev.pattern = s->m_pattern;
            m_prev.col = s->m_col;
            m_prev.row = well->landing_row();
        }
        return "";
    }

    // The stone as drawn overlaps no occupied cell and stays above the floor.
    std::string inside(CLayerGame* well) {
        const CBlock* s = well->m_cur;
        int y = well->drawn_stone_y();
        std::ostringstream why;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                if (!s->Filled(i, j)) continue;
                int top = y + i * CBlock::CELL, c = s->m_col + j;
                if (top + CBlock::CELL > CBlock::ROWS * CBlock::CELL) {
                    why << "stone '" << s->m_letter << "' drawn at y = " << y << " reaches past the floor";
                    return why.str();
                }
                for (int r = top / CBlock::CELL; r * CBlock::CELL < top + CBlock::CELL; r++)
                    if (r >= 0 && CBlock::m_arr[r * CBlock::COLS + c] != ' ') {
                        why << "stone '" << s->m_letter << "' drawn at y = " << y << " over the settled cell (" << c
                            << "," << r << ")";
                        return why.str();
                    }
            }
        return "";
    }

    // Draws what lies over the well onto a buffer cleared to `color`.
    void draw_over(CLayerGame* well, CLayerFactory* layers, uint32_t color) {
        qxgfx_ClearGfx(m_buffer, color, nullptr);
        well->DrawMiniMap(m_buffer, well->scroll_offset());
        bool above = false;
        for (int i = 0; i < layers->m_layers.Count(); i++) {
            CLayer* l = layers->m_layers[i];
            if (l == well) above = true;
            else if (above) l->Draw(m_buffer);
        }
    }

    std::string covered(CLayerGame* well, CLayerFactory* layers) {
        if (!layers) return "";
        bool screen = false, above = false;
        for (int i = 0; i < layers->m_layers.Count(); i++) {
            CLayer* l = layers->m_layers[i];
            if (l == well) above = true;
            else if (above && IsScreen(l)) screen = true;
        }
        if (qxgame::pause && !screen) return "the game is paused and the well is in full view";
        if (screen) return "";
        const CBlock* s = well->m_cur;
        int left = s->m_col * CBlock::CELL, right = left + s->m_width * CBlock::CELL;
        int top = well->drawn_stone_y() + well->scroll_offset();
        if (top < 0) top = 0;
        const uint32_t colors[2] = {0x102030, 0xE0D0C0};
        // Two passes: a pixel no overlay touched keeps each pass's clear colour.
        for (uint32_t color : colors) {
            qxgfx_ClearGfx(m_buffer, color, nullptr);
            _surface surf;
            unsigned char* p = qxgfx_GetGFXptr(m_buffer, &surf);
            unsigned char clear[8];
            int bpp = surf.bytespixel;
            memcpy(clear, p, (size_t)bpp);
            qxgfx_UnGetGFXptr(m_buffer);
            draw_over(well, layers, color);
            p = qxgfx_GetGFXptr(m_buffer, &surf);
            std::string wrong;
            for (int y = top; y < surf.height && wrong.empty(); y++)
                for (int x = left; x < right && x < surf.width; x++)
                    if (memcmp(p + y * surf.pitch + x * bpp, clear, (size_t)bpp) != 0) {
                        std::ostringstream why;
                        why << "something is drawn over the aim at (" << x << "," << y << "): stone '" << s->m_letter
                            << "' in columns " << s->m_col << " to " << s->m_col + s->m_width - 1
                            << ", drawn from y = " << top << " on the display; the layers above the well:";
                        bool above = false;
                        for (int i = 0; i < layers->m_layers.Count(); i++) {
                            CLayer* l = layers->m_layers[i];
                            if (l == well) above = true;
                            else if (above && l->m_visible)
                                why << " " << l->m_name << "(z " << l->m_zorder << ")@" << l->m_pos.x << ","
                                    << l->m_pos.y;
                        }
                        why << "; the mini map at " << well->m_mapx << "," << well->m_mapy;
                        wrong = why.str();
                        break;
                    }
            qxgfx_UnGetGFXptr(m_buffer);
            if (!wrong.empty()) return wrong;
        }
        cover_checked++;
        return "";
    }

    Prediction m_prev;
    bool m_input = false;
    std::string m_grid;
    // The display's back buffer: the frame has been shown, and the next one
    // draws it anew (the mini map draws through the virtual display, which
    // belongs to the display).
    const int m_buffer = 0;
};

}  // namespace aimcheck
