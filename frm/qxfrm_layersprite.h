// CLayerSprite: a picture strip played as frames. The strip is one picture
// whose frames lie below each other; ".frame_cnt" cuts it, ".frame_time" sets
// the time per frame and ".wait" hides the sprite (and stops its script and
// frames) for a while. A sprite is never stretched.
//
// The playfields keep clones of a template sprite for their blocks
// (CreateClone); a clone shares the picture and takes a reference of its own.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "frm/qxfrm_layer.h"

class CLayerSprite : public CLayer {
public:
    CLayerSprite() {}
    ~CLayerSprite() override;

    void Action(float dt) override;
    void Draw(int dest) override;
    // The sprite only paints (its frames move in Action); a derived class
    // (a number reads its source as it draws) says so for itself.
    bool OnlyPaints() const override { return typeid(*this) == typeid(CLayerSprite); }
    int ParseMsg(const char* key) override;

    // A new sprite with every member of this one (position, frames, picture,
    // flags, effects, name, z-order), without script steps, children or
    // parent. The caller owns it; no factory lists it.
    CLayerSprite* CreateClone();

    int m_gfx = 0;
    float m_wait = 0;
    bool m_ckenable = false;
    uint32_t m_colorkey = 0;
    bool m_haskey = false;
    int m_framecnt = 0;
    int m_frame = 0;
    float m_frametime = 0.2f;
    float m_frametimer = 0;

private:
    void LoadPicture(const char* key);
    void Error(const char* key);
};
