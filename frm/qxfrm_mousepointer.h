// CMousePointer: the game's on-screen pointer, one of the root's global
// objects. It follows the "Mouse" input device (moves set its position, the
// first button switches its picture between frames 1 and 2), takes the
// messages that begin "mouse." and is drawn by the states after their layers.
// It is hidden until a script shows it; without a picture it draws a small
// black cross with a white border.
//
// CMouse is the pointer's picture record: the picture as an animation and the
// hot spot, the pixel of the picture that lies on the pointer position.
#pragma once

#include "frm/qxfrm_actor.h"
#include "frm/qxfrm_anim.h"

class CMouse {
public:
    explicit CMouse(const char* unused = nullptr);

    // Loads the picture (frame 1: normal, frame 2: button down); a file that
    // yields no frames is reported and changes nothing.
    void SetFile(const char* file);
    void Action(float dt) { m_anim.Action(dt); }
    // The picture with its hot spot on (x, y), or the cross without a picture.
    void Draw(int dst, int x, int y);
    static void DrawAlternate(int dst, int x, int y);

    int m_hotx = 0;
    int m_hoty = 0;
    bool m_hasgfx = false;
    CAnim m_anim;
};

class CMousePointer : public CActor {
public:
    CMousePointer();
    ~CMousePointer() override;

    void Action(float dt) override;
    void Draw(int dst) override;
    int Message(const char* msg) override;

    bool m_shown = false;
    CMouse* m_pointer = nullptr;
};
