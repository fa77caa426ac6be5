// The choose screen's demonstration playfield: the game layer's well, shapes,
// collision and effects with reduced rules (see layerchoose.h).
#include "game/layerchoose.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "sys/qxirq.h"
#include "util/getvalue.h"

namespace qxchoose {
// At speed 1 a stone needs a little over a second for one 32-pixel cell.
const float move_speed = 31.25f;
float speed = 1.0f;
bool pause = false;
bool drop = false;
int linecount = 0;
qx3d::CVec2<float> holdpos(0, 0);
float scale = 1.0f;
bool minimap_off = false;
}  // namespace qxchoose

using namespace qxplayfield;

CLayerChoose::CLayerChoose() {
    // CreateShape counts from 1, the array from 0. It must be filled before StartNewGame, which
    // already picks a stone from it.
    for (int n = 1; n <= CBlock::SHAPES; n++) m_shapes[n - 1] = CBlock::CreateShape(n);
    m_paralax = 0.5f;
    StartNewGame();
}

CLayerChoose::~CLayerChoose() {
    DeleteEffects(m_effects);
    for (CBlock*& b : m_shapes) {
        delete b;
        b = nullptr;
    }
}

void CLayerChoose::StartNewGame() {
    m_score = 0;
    m_totallines = 0;
    SetNewBlock();
    CBlock::ClearArr();
    m_repeatinterval = 0.1f;
    qxchoose::speed = 1.0f;
}

void CLayerChoose::SetNewBlock() {
    // The mask gives 0 to 7, one index for each of the eight shapes; another number of shapes
    // needs another way to pick.
    CBlock* b = m_shapes[qxirq_GetRand() & 7];
    b->m_visible = true;
    b->m_ready = true;
    // The shape objects are reused, so the place of the last fall is reset here; the pattern keeps
    // its last turn. Row and y must agree, because Blocked tests y while Turn limits the row.
    b->m_col = 0;
    b->m_row = m_startrow;
    b->m_pos = qx3d::CVec2<float>(0, (float)(m_startrow * CBlock::CELL));
    m_cur = b;
    m_resting = false;
}

int CLayerChoose::move_cur_stone(int kind) {
    if (kind != 4) return 1;
    if (!m_cur || !m_cur->Turn()) return 0;
    m_resting = false;  // the turned stone may have room to fall
    return 1;
}

void CLayerChoose::ExplodeStone() {
    CLayerSprite* tmpl = dynamic_cast<CLayerSprite*>(FindLayer("explosion"));
    // Leaving before the timer is set is how Action learns that nothing burst.
    if (!tmpl || !m_cur) return;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!m_cur->Filled(i, j)) continue;
            float x = (float)((m_cur->m_col + j) * CBlock::CELL + 16);
            float y = (float)((m_cur->m_row + i) * CBlock::CELL + 16);
            m_effects.PutBack(MakeExplosion(tmpl, x, y, (float)j * 0.005f));
            // Drawn in two statements, since the order in which function arguments are evaluated
            // is not fixed. For a = 10 and b = 5 the offset is 30 / 3.2 = 9.375 across and -175 /
            // 3.2, about -54.7, upwards.
            int a = qxirq_GetRandI();
            int b = qxirq_GetRandI();
            m_effects.PutBack(MakeDebris(m_cur->m_gfx, x, y, 0.2f, (float)(40 - a % 80) / 3.2f,
                                         (float)(b % 20 - 180) / 3.2f, 320.0f, 960.0f, 1000.0f));
        }
    // m_cur stays set during the pause, but Draw hides it and scrolls by this saved position.
    qxchoose::holdpos = m_cur->m_pos;
    m_effecttimer = 0.9f;
    qxchoose::drop = true;
    m_resting = false;
}

void CLayerChoose::UpdateScore() {
    static const char* const names[5] = {"score_z1", "score_z2", "score_z3", "score_z4", "score_z5"};
    int s = m_score;
    // Splits scores from 0 to 99999: 20437 gives frames 2, 0, 4, 3, 7.
    int digits[5] = {s / 10000, (s % 10000) / 1000, (s % 1000) / 100, (s % 100) / 10, s % 10};
    for (int k = 0; k < 5; k++)
        if (CLayerSprite* z = dynamic_cast<CLayerSprite*>(FindLayer(names[k]))) z->m_frame = digits[k];
}

void CLayerChoose::Action(float dt) {
    CActor::Action(dt);
    // Runs before the pause check below, so that the burst keeps moving while no stone falls.
    ActEffects(m_effects, dt);

    if (m_effecttimer > 0) {
        m_effecttimer -= dt;
        if (m_effecttimer > 0) return;
    }
    if (qxchoose::drop) {
        SetNewBlock();
        qxchoose::drop = false;
    }
    if (!m_cur) return;

    if (Pressed(176)) {
        m_repeattimer = 0;
        move_cur_stone(4);
    }
    // Left and right only restart the repeat: the stone keeps its column.
    if (Pressed(177) || Pressed(178)) m_repeattimer = 0;

    m_repeattimer += dt;
    if (m_repeattimer > m_repeatinterval) {
        m_repeattimer = 0;
        m_cur->m_pos.x = (float)(m_cur->m_col * CBlock::CELL);
    }

    float d = dt * qxchoose::move_speed * qxchoose::speed;
    if (Pressed(180)) qxchoose::pause = !qxchoose::pause;
    if (qxchoose::pause) d = 0;

    // A stone that landed without bursting (no "explosion" layer) rests
    // there: it would otherwise sink back into the margin every frame and be
    // pulled up again. It bursts as soon as it can.
    if (m_resting) {
        ExplodeStone();
        // A successful burst clears m_resting, so the loop below still runs once; with no distance
        // it leaves the stone where it is.
        d = 0;
    }
    do {
        if (m_resting) break;
        float step = fmodf(d, (float)CBlock::CELL);
        // Tests the place reached by the previous step or frame, before moving on.
        if (m_cur->Blocked(0, 0)) {
            // Back to the top of its row: a one-cell stone is blocked by the floor from y = 613
            // (613 + 27 = 640), is in row 19 and returns to 608.
            m_cur->m_pos = qx3d::CVec2<float>((float)(m_cur->m_col * CBlock::CELL),
                                              (float)(m_cur->m_row * CBlock::CELL));
            ExplodeStone();
            // The timer has run out by this point, so it is above 0 only if ExplodeStone has just
            // started it.
            m_resting = m_effecttimer <= 0;
            break;
        }
        m_cur->m_pos.y += step;
        m_cur->m_row = (int)(m_cur->m_pos.y / CBlock::CELL);
        m_cur->m_pos.x = (float)(m_cur->m_col * CBlock::CELL);
        d -= CBlock::CELL;
    } while (d > CBlock::CELL);

    UpdateScore();
    m_cur->Action(dt);
}

int CLayerChoose::ParseMsg(const char* msg) {
    // The first key found anywhere in the text wins, so the order of these tests matters.
    if (strstr(msg, ".map")) {
        // The counter wraps at ROWS, so after a complete map the next one starts at the top row
        // again.
        ParseMapRow(msg, qxchoose::linecount);
    } else if (strstr(msg, ".block")) {
        ParseBlockKey(msg, m_shapes, CBlock::SHAPES, "CLayerChoose");
    } else if (strstr(msg, ".paralax_factor")) {
        if (!GetValue_FLOAT(msg, m_paralax)) qxfault_Report(qxfault_VALUE, "CLayerChoose\ninvalid value: %s", msg);
    } else if (!parse_view_key(msg)) {
        qxfault_Report(qxfault_UNKNOWN, "CLayerChoose(%s)\nunknown key: %s", m_name, msg);
    }
    return 1;
}

// A known key with a bad value is reported here and still returns true, or the caller would report
// it as unknown too.
bool CLayerChoose::parse_view_key(const char* msg) {
    int n;
    if (strstr(msg, ".startrow")) {
        if (GetValue_INT(msg, n) && n >= 0 && n < CBlock::ROWS) {
            // A stone that has not moved yet starts there too; one already
            // falling keeps its place.
            if (m_cur && m_cur->m_row == m_startrow && m_cur->m_pos.y == (float)(m_startrow * CBlock::CELL)) {
                // The constructor has already placed a stone at the old start row. The test needs
                // that old value, so m_startrow changes last.
                m_cur->m_row = n;
                m_cur->m_pos.y = (float)(n * CBlock::CELL);
            }
            m_startrow = n;
        } else {
            qxfault_Report(qxfault_RANGE, "CLayerChoose\ninvalid start row: %s", msg);
        }
    } else if (strstr(msg, ".floor")) {
        if (GetValue_INT(msg, n))
            m_floor = n;
        else
            qxfault_Report(qxfault_VALUE, "CLayerChoose\ninvalid value: %s", msg);
    } else {
        return false;
    }
    return true;
}

void CLayerChoose::DrawMap(int dest, int yoff) {
    static CActor* const no_special[3] = {nullptr, nullptr, nullptr};
    // Set at the start and never cleared: this playfield shows no mini map.
    qxchoose::minimap_off = true;
    // With no special layers, cells holding '#', '*' or '~' stay undrawn.
    DrawCells(dest, yoff, qxchoose::scale, m_shapes, no_special);
}

void CLayerChoose::DrawMiniMap(int dest, int yoff) {
    if (qxchoose::minimap_off) return;
    // Without the namespace the name would find this class's own method.
    qxplayfield::DrawMiniMap(dest, qxchoose::scale, 1.0f, m_shapes, m_cur);
}

void CLayerChoose::Draw(int dest) {
    float h = m_effecttimer > 0 ? qxchoose::holdpos.y : (m_cur ? m_cur->m_pos.y : 0);
    // The well's lower edge lands on the floor line: with 20 rows of 32 pixels, floor 400 gives
    // 400 - 640 = -240.
    int yoff = m_floor >= 0 ? m_floor - CBlock::ROWS * CBlock::CELL : ScrollOffset(h);
    DrawMap(dest, yoff);
    if (CActor* bkgnd = FindLayer("bkgnd")) bkgnd->m_pos.y = (float)yoff;
    if (CActor* paralax = FindLayer("paralax_left")) paralax->m_pos.y = (float)yoff * m_paralax;
    if (m_effecttimer <= 0 && m_cur) {
        qx3d::CVec2<float> pos = m_cur->m_pos;
        m_cur->m_pos.y += (float)yoff;
        m_cur->Draw(dest);
        // The scroll offset was for drawing only; left in, it would shift the fall and the
        // collision test.
        m_cur->m_pos = pos;
    }
    DrawEffects(m_effects, dest, yoff);
    DrawMiniMap(dest, yoff);
}
