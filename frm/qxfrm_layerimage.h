// CLayerImage: a layer that shows one picture from the gfx table, or a
// snapshot of the back or front buffer. The picture's hot spot (m_hotxy)
// becomes its origin, so the hot spot lies on the layer's position; the colour
// key is off unless the script turns it on.
//
// The layer holds exactly one reference to its picture and gives it back when
// it loads another one or is destroyed. The gfx entry (origin, key, frames) is
// shared with every other holder of the same file name, so what a layer sets
// on it is seen by all of them.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "frm/qxfrm_layer.h"

// Pieces shared by the picture layers (image, sprite, load bar).
namespace qxfrm_picture {
// Longest picture name a ".gfx" key takes.
const int MAX_NAME = 256;  // not NAME_MAX, a macro of some C libraries
// Transparency of a picture: off unless enabled; the explicit key when one was
// given, else the picture's top-left pixel.
void ApplyColorKey(int gfx, bool ckenable, bool haskey, uint32_t colorkey);
// The keys ".ckEnable" and ".colorkey" of the picture layers: 1 when taken,
// -1 when the key's value cannot be read (nothing changes), 0 for other keys.
int ParseColorKey(const char* key, int gfx, bool& ckenable, bool& haskey, uint32_t& colorkey);
// The origin follows the hot spot, so the hot spot is drawn at the position.
void ApplyHotSpot(int gfx, const qx3d::CVec2<float>& hotxy);
// The report of a picture that could not be loaded.
void ReportNotFound(const char* source, int line, const char* file);
// Pixel coordinate of a script value: truncated, with NaN as 0 and values kept
// within +-2^24, far outside any buffer, so that the blitters' sums of
// position, origin and display offset cannot overflow.
int ToPixel(float v);
// Both drawing coordinates kept within +-2^24 (fractions untouched).
void ClampPos(float& x, float& y);
}  // namespace qxfrm_picture

class CLayerImage : public CLayer {
public:
    CLayerImage() {}
    ~CLayerImage() override;

    void Action(float dt) override;
    void Draw(int dest) override;
    // The image only paints; a derived class says so for itself.
    bool OnlyPaints() const override { return typeid(*this) == typeid(CLayerImage); }
    // A plain copy (no colour key, blit flag, turn, scale or clip) of a whole
    // picture that takes in the whole of the display's buffer.
    bool CoversFrame(int dest) const override;
    bool PaintsArea(int dest, _RECT& area) const override;
    int ParseMsg(const char* key) override;

    int m_gfx = 0;
    bool m_ckenable = false;
    uint32_t m_colorkey = 0;
    bool m_haskey = false;

private:
    const drv_sGfx* plain_picture() const;
    void LoadPicture(const char* key);
    void Error(const char* key);
};
