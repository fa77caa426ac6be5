// CLayerSurface: a rectangle of one colour, drawn with the layer's blit flags
// and effects (so also as a tinted, blended or rotated area). Its size is the
// actor's m_rect; it starts as large as the display.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "frm/qxfrm_layer.h"

class CLayerSurface : public CLayer {
public:
    CLayerSurface();
    ~CLayerSurface() override {}

    void Action(float dt) override;
    void Draw(int dest) override;
    bool OnlyPaints() const override { return typeid(*this) == typeid(CLayerSurface); }
    // A fill whose rectangle takes in the whole of the display's buffer and
    // whose pixels do not depend on what lies under it: a plain fill (no blit
    // flag, effect, turn, scale or clip), or black blended at full strength.
    bool CoversFrame(int dest) const override;
    int ParseMsg(const char* key) override;

    uint32_t m_color = 0;
};
