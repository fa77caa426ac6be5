// CLayerFloatingText: a layer that draws a text with the system font or a
// font of its own (".font", with ".colorkey" for its transparency), wrapping
// its lines at ".xsize" pixels from its position, optionally in upper case.
// A new floating text starts where the previous layer was placed.
//
// The text is drawn glyph by glyph through the font library at the layer's
// position (relative to its parent); it is never rotated, scaled or clipped.
#pragma once

#include <cstdint>

#include "frm/qxfrm_layer.h"
#include "gfx/qxgfx_font.h"

class CLayerFloatingText : public CLayer {
public:
    CLayerFloatingText();
    ~CLayerFloatingText() override;

    void Draw(int dest) override;
    int ParseMsg(const char* key) override;

    char* m_text = nullptr;
    char* m_fontname = nullptr;
    int m_xsize = 0;
    int m_ysize = 0;
    _font m_font;
    uint32_t m_fontkey = 0;
    bool m_hasfontkey = false;
    bool m_uppercase = false;

protected:
    // Takes over a new heap text given by ".text" (already in upper case when
    // m_uppercase); the input text fits it into its input buffer.
    virtual void TakeText(char* text);
    static void ToUpper(char* text);

private:
    void LoadFont(const char* key);
};
