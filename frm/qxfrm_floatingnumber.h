// CLayerFloatingNumber: a sprite layer that draws a non-negative number with
// a strip of digit glyphs (frame n shows the digit n). The number is a fixed
// value, a value set by the game (SetValue: the score) or the live value of a
// script variable (".number=%name%" or "&name&"), read again every frame.
// In FILL mode it is zero-padded to ".size" digits.
#pragma once

#include "frm/qxfrm_layersprite.h"

class CLayerFloatingNumber : public CLayerSprite {
public:
    // Digits drawn at most; a wider padding is cut there.
    static const int DIGITS_MAX = 255;

    CLayerFloatingNumber() {}
    ~CLayerFloatingNumber() override;

    void Draw(int dest) override;
    int ParseMsg(const char* key) override;

    // Ends a variable source and shows v (0 when negative).
    void SetValue(int v);

    int m_numbermode = 1;
    int m_digits = 8;
    qx3d::CVec2<float> m_spacing{0, 0};
    bool m_hasspacing = false;
    char* m_source = nullptr;
    int m_value = 0;

private:
    void ReadSource();
};
