// CLayer: the base of everything a state draws (pictures, sprites, texts,
// numbers, animations, buttons, playfields). It gives a layer the name that
// messages address, a z-order, visibility, a clip rectangle and the message
// keys every layer shares; keys it does not know go to the derived class.
//
// CLayerFactory owns the layers of one state: it creates them by class name,
// deletes them by name, keeps them sorted by z-order, hands them every
// "layer." message and lets them act and draw once per frame. Its passes use
// the list's cursor, so layers may be created or deleted while a pass runs.
#pragma once

#include "frm/qxfrm_actor.h"

// A coordinate as a whole pixel, truncated, kept within +-2^24 (NaN gives 0),
// so that no later sum or conversion overflows.
int qxfrm_ClampCoord(float v);
// The BLIT_ flags whose names occur anywhere in the text, ORed ("BLIT_COPY"
// adds nothing); the words of the ".blitflag" keys.
int qxfrm_BlitFlagsByName(const char* text);

class CLayer : public CActor {
public:
    CLayer() {}
    ~CLayer() override {}

    int Message(const char* msg) override;
    int SendMsg(const char* msg) override;
    virtual int ParseMsg(const char* key);
    virtual const char* ExtractMessage(const char* msg);

    void SetName(const char* name);
    void SetZOrder(int z) { m_zorder = z; }

    // The drawing rule shared by the drawable classes: returns false when the
    // layer is not to be drawn (invisible, or without content when
    // need_ready); otherwise applies the rotation and scale flags and gives
    // the drawing position (relative to the parent, rotated by its angle).
    bool PrepareDraw(float& x, float& y, bool need_ready = true);
    // Whether Draw into dest paints every pixel of it with opaque pixels,
    // whatever lay there before (what is drawn under it does not show).
    virtual bool CoversFrame(int dest) const { return false; }
    // Whether Draw into dest paints every pixel of area (in dest's pixels,
    // possibly empty) with opaque pixels; false when that is not known.
    virtual bool PaintsArea(int dest, _RECT& area) const { return false; }
    // The shared part of CoversFrame: drawn into the display (dest 0) as it
    // is (visible, no blit flag, turn, scale or clip), a w x h area at the
    // layer's drawing position moved by (dx, dy) takes in all its pixels.
    // Blit flags in also_plain count as plain (the caller knows that with
    // them the draw's pixels do not depend on what lies under it).
    bool PlainOverDisplay(int dest, int dx, int dy, long long w, long long h, int also_plain = 0) const;
    // The same draw's area on the display's pixels (cut to them), when it is
    // plain and every draw into the display may reach all of its pixels.
    bool PlainArea(int dest, int dx, int dy, long long w, long long h, _RECT& area, int also_plain = 0) const;
    // The layer's drawing position: its own, turned by the parent's view
    // angle and moved by the parent's position when it has a parent.
    void PositionOnParent(float& x, float& y) const;
    // Calls draw(x, y) at the position, through the clip rectangle when
    // clipping is on (the virtual display is pushed, set and popped around it).
    template <class F>
    void DrawClipped(float x, float y, F draw) {
        if (!m_clip) {
            draw(qxfrm_ClampCoord(x), qxfrm_ClampCoord(y));
            return;
        }
        begin_clip();
        draw(qxfrm_ClampCoord(x - m_cliprect.left), qxfrm_ClampCoord(y - m_cliprect.top));
        end_clip();
    }

    _RECT m_cliprect{0, 0, 0, 0};
    bool m_visible = false;
    bool m_ready = false;
    int m_zorder = 0;
    bool m_clip = false;
    int m_created = 0;  // creation order, which orders layers of equal z
    bool m_covered = false;  // under a covering layer in this draw pass

    static qx3d::CVec2<float> last_position;

private:
    void bad_value(const char* key);
    int parse_shared(const char* key);
    void parse_blitflag(const char* key);
    void parse_setparent(const char* key);
    void parse_script(const char* key);
    void begin_clip();
    void end_clip();
};

class CLayerFactory : public CActor {
public:
    CLayerFactory() {}
    ~CLayerFactory() override;

    void Action(float dt) override;
    void Draw(int dest) override;
    int Message(const char* msg) override;
    CActor* IsActor(const char* name) override;

    virtual CLayer* CreateAddLayer(const char* className);
    virtual CLayer* FindLayer(const char* name);
    virtual void DeleteLayer(const char* msg);
    virtual void CreateNewLayer(const char* msg);
    // The topmost visible layer whose draw covers all of dest, or null: the
    // layers under it that only paint are left out of Draw, and a state's
    // background need not be drawn before them.
    CLayer* CoveringLayer(int dest);
    // The area of dest that the first layer drawn paints whole, when that is
    // known (see CLayer::PaintsArea): what a background would paint there is
    // drawn over before anything else can see it.
    bool FirstPaintedArea(int dest, _RECT& area);

    queue<CLayer> m_layers;

private:
    void flush_deleted();
    int m_passes = 0;            // passes over the layers now running
    queue<CLayer> m_deleted;     // deleted during a pass, destroyed after it
};

int SortZorder(const void* a, const void* b);
// SortZorder with ties ordered by creation.
int SortZorderCreated(const void* a, const void* b);

// The engine's own layer classes by name ("image", "sprite", ...); null for
// an unknown name. Game factories add their own classes before asking it.
CLayer* qxfrm_CreateLayerClass(const char* className);
