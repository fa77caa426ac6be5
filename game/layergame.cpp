// The level's playfield: rules, drawing and explosion effects of the falling
// stones, and the pieces the choose screen's playfield shares with it.
//
// Every number here shapes the play (margins, delays, speeds, the order of the
// steps of a frame): changing one changes how the game feels.
#include "game/layergame.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frm/qxfrm_floatingnumber.h"
#include "frm/qxfrm_root.h"
#include "frm/qxfrm_skript.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "sys/qxirq.h"
#include "util/getvalue.h"

namespace qxgame {
float move_speed = 31.25f;
float speed = 1.0f;
bool pause = false;
int linecount = 0;
queue<int> delete_line_queue;
qx3d::CVec2<float> holdpos(0, 0);
float scale = 1.0f;
bool minimap_off = false;
float minimap_fade = 1.0f;
float minimap_fadespeed = 4.0f;
}  // namespace qxgame

using namespace qxgame;

namespace {

// The longest fall of one frame: far more than the well's height, in rounds
// whose step (its remainder by a cell) is half a cell.
const float MAX_FALL = 1048576.0f + CBlock::CELL / 2;

const char SHAPE_LETTERS[] = "OXYTLMPZ";

const char* const SHAPE_PATTERNS[CBlock::SHAPES] = {
    "O   O   O   O   ", "XX   XX         ", " YY YY          ", " T  TTT         ",
    "LLL L           ", "MMM   M         ", "PP  PP          ", "Z               ",
};

// The queue holds pointers; a row number points into this table, so row 0 is
// never confused with the queue's "empty" answer.
int row_numbers[CBlock::ROWS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

CRoot* root() { return static_cast<CRoot*>(CActor::gl_root); }

char& cell(int col, int row) { return CBlock::m_arr[row * CBlock::COLS + col]; }

bool in_well(int col, int row) { return col >= 0 && col < CBlock::COLS && row >= 0 && row < CBlock::ROWS; }

// The cell a pixel coordinate lies in, rounded down for negative ones too
// (integer arithmetic: the collision test runs thousands of times a frame,
// and the console has no floating-point unit).
int cell_of(int v) { return v >= 0 ? v / CBlock::CELL : -((CBlock::CELL - 1 - v) / CBlock::CELL); }

// Occupied at a pixel of playfield coordinates; outside the grid counts as
// occupied (the caller has already tested the walls and the floor).
bool occupied_at(int x, int y) {
    int col = cell_of(x);
    int row = cell_of(y);
    if (!in_well(col, row)) return true;
    return cell(col, row) != ' ';
}

struct GridInit {
    GridInit() { CBlock::ClearArr(); }
};

}  // namespace

char CBlock::m_arr[CBlock::COLS * CBlock::ROWS];
static GridInit grid_init;

// ---------------------------------------------------------------- shapes

CBlock::CBlock(const char* pattern, char letter) : m_letter(letter) {
    memcpy(m_pattern, pattern, 16);
    m_pattern[16] = 0;
    Normalize();
}

CBlock::~CBlock() {}

CBlock* CBlock::CreateShape(int n) {
    if (n < 1 || n > SHAPES) return nullptr;
    return new CBlock(SHAPE_PATTERNS[n - 1], SHAPE_LETTERS[n - 1]);
}

int CBlock::ShapeOfCode(char code) {
    if (code < 'A' || code > 'Z') return 0;  // empty cells, specials: asked for every cell each frame
    for (int n = 0; n < SHAPES; n++)
        if (SHAPE_LETTERS[n] == code) return n + 1;
    return 0;
}

void CBlock::ClearArr() { memset(m_arr, ' ', sizeof m_arr); }

void CBlock::Normalize() {
    bool any = false;
    for (int k = 0; k < 16; k++) any |= m_pattern[k] != ' ';
    if (any) {
        while (!Filled(0, 0) && !Filled(0, 1) && !Filled(0, 2) && !Filled(0, 3)) {
            memmove(m_pattern, m_pattern + 4, 12);
            memset(m_pattern + 12, ' ', 4);
        }
        while (!Filled(0, 0) && !Filled(1, 0) && !Filled(2, 0) && !Filled(3, 0)) {
            for (int i = 0; i < 4; i++) {
                memmove(m_pattern + i * 4, m_pattern + i * 4 + 1, 3);
                m_pattern[i * 4 + 3] = ' ';
            }
        }
    }
    m_width = m_height = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (Filled(i, j)) {
                if (j + 1 > m_width) m_width = j + 1;
                if (i + 1 > m_height) m_height = i + 1;
            }
}

void CBlock::Rotate() {
    char turned[17];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) turned[r * 4 + c] = m_pattern[(3 - c) * 4 + r];
    turned[16] = 0;
    memcpy(m_pattern, turned, 17);
    Normalize();
}

bool CBlock::Blocked(int dx, int dy) const {
    int c = m_col + dx;
    if (c < 0 || c + m_width > COLS) return true;
    int Y = (int)m_pos.y + dy * CELL;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!Filled(i, j)) continue;
            int x = (c + j) * CELL;
            int y = Y + i * CELL;
            if (y + 27 >= ROWS * CELL || x + 27 >= COLS * CELL || x + 4 < 0 || y + 4 < 0) return true;
            if (occupied_at(x + 4, y + 4) || occupied_at(x + 27, y + 4) || occupied_at(x + 4, y + 27) ||
                occupied_at(x + 27, y + 27))
                return true;
        }
    return false;
}

bool CBlock::Turn() {
    if (Blocked(0, 0)) return false;
    char pattern[17];
    memcpy(pattern, m_pattern, 17);
    int width = m_width, height = m_height, col = m_col, row = m_row;
    Rotate();
    while (m_col > COLS - m_width) m_col--;
    while (m_row > ROWS - m_height) m_row--;
    if (!Blocked(0, 0)) return true;
    memcpy(m_pattern, pattern, 17);
    m_width = width;
    m_height = height;
    m_col = col;
    m_row = row;
    return false;
}

void CBlock::Draw(int dest) {
    // A shape whose picture was never set has gfx 0, the back buffer itself:
    // it shows nothing rather than drawing the screen onto itself.
    if (m_gfx <= 0) return;
    qx3d::CVec2<float> pos = m_pos;
    int w = qxgfx_GetGfxWidth(m_gfx);
    int h = qxgfx_GetGfxHeight(m_gfx);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!Filled(i, j)) continue;
            m_pos = qx3d::CVec2<float>(pos.x + (float)(j * w), pos.y + (float)(i * h));
            CLayerSprite::Draw(dest);
        }
    m_pos = pos;
}

// ---------------------------------------------------------------- shared pieces

namespace qxplayfield {

bool Pressed(int code) {
    qxinput_sEVENT* e = qxinput_GetState(code, "Keyboard");
    return e && (e->state & 3) == 1;
}

int ScrollOffset(float h) {
    float scroll = h - CBlock::CELL;
    float well = (float)(CBlock::ROWS * CBlock::CELL);
    if (scroll + (float)qxgfx_displayheight > well) scroll = well - (float)qxgfx_displayheight;
    if (scroll < 0) scroll = 0;
    return -(int)scroll;
}

void ParseMapRow(const char* msg, int& linecount) {
    char buf[CBlock::COLS + 1];
    memset(buf, 0, sizeof buf);
    if (!GetValue_STR(msg, buf, CBlock::COLS)) {
        qxfault_Report(qxfault_VALUE, "playfield\ninvalid map row: %s", msg);
        return;
    }
    // A short row is padded with empty cells, so no cell keeps stale content.
    int row = linecount % CBlock::ROWS;
    if (row < 0) row += CBlock::ROWS;
    for (int c = 0; c < CBlock::COLS; c++) {
        char ch = buf[c] ? buf[c] : ' ';
        cell(c, row) = (char)toupper((unsigned char)ch);
    }
    linecount++;
}

void ParseBlockKey(const char* msg, CBlock* const* shapes, int count, const char* owner) {
    const char* key = strstr(msg, ".block");
    const char* gfx = strstr(msg, ".gfx=");
    int n = 0;
    if (!key || sscanf(key, ".block%d", &n) != 1 || n < 1 || n > CBlock::SHAPES || n > count || !gfx ||
        !shapes[n - 1]) {
        qxfault_Report(qxfault_VALUE, "%s\ninvalid block key: %s", owner, msg);
        return;
    }
    shapes[n - 1]->ParseMsg(gfx);
}

bool DrawCells(int dest, int yoff, float scale, CBlock* const* shapes, CActor* const* special) {
    bool upper = false;
    int xs[CBlock::COLS];  // the columns' places, worked out once a call
    for (int c = 0; c < CBlock::COLS; c++) xs[c] = (int)(scale * (float)(c * CBlock::CELL));
    for (int r = 0; r < CBlock::ROWS; r++) {
        const int y = (int)(scale * (float)(r * CBlock::CELL)) + yoff;
        for (int c = 0; c < CBlock::COLS; c++) {
            char code = cell(c, r);
            if (code == ' ') continue;
            int x = xs[c];
            if (y >= 0 && y < qxgfx_displayheight / 2) upper = true;
            CActor* layer = nullptr;
            switch (code) {
            case '#': layer = special[0]; break;
            case '*': layer = special[1]; break;
            case '~': layer = special[2]; break;
            default: {
                int n = CBlock::ShapeOfCode(code);
                if (n && shapes[n - 1] && shapes[n - 1]->m_gfx > 0)
                    qxgfx_BLIT(dest, shapes[n - 1]->m_gfx, x, y, nullptr, 0, nullptr);
                continue;
            }
            }
            if (layer) {
                layer->SetPos(x, y);
                layer->Draw(dest);
            }
        }
    }
    return upper;
}

namespace {
void mini_cell(int dest, int gfx, int left, int top, int s, qxgfx_sBLITFX* fx) {
    if (gfx <= 0) return;
    qxgfx_SetVirtualDisplay(left, top, left + s, top + s);
    qxgfx_BLIT(dest, gfx, 0, 0, nullptr, BLIT_FXBLEND, fx);
}
}  // namespace

_RECT MiniMapRect(float scale) {
    int x0 = qxgfx_displaywidth - 64;
    return _RECT{x0, 4, x0 + (int)(scale * 60), 4 + (int)(scale * 120)};
}

void DrawMiniMap(int dest, float scale, float fade, CBlock* const* shapes, const CBlock* stone) {
    _RECT area = MiniMapRect(scale);
    DrawMiniMapAt(dest, area.left, area.top, scale, fade, shapes, stone, -1);
}

void DrawMiniMapAt(int dest, int x0, int y0, float scale, float fade, CBlock* const* shapes, const CBlock* stone,
                   int shadow_row) {
    if (fade <= 0) return;
    qxgfx_PushVirtualDisplay();
    _RECT area = MiniMapRect(scale);
    qxgfx_sBLITFX fx{};
    fx.scale_x = fx.scale_y = 1.0f;
    fx.fixalpha = 0.3f * fade;
    _RECT panel{0, 0, area.right - area.left, area.bottom - area.top};
    qxgfx_BLITColor(dest, 0xFFFFFF, x0, y0, &panel, BLIT_FXADD, &fx);

    fx.fixalpha = fade;
    int s = (int)(scale * 6);
    int xs[CBlock::COLS];  // the columns' places, worked out once a call
    for (int c = 0; c < CBlock::COLS; c++) xs[c] = x0 + (int)(scale * (float)(c * 6));
    for (int r = 0; r < CBlock::ROWS; r++) {
        const int y = y0 + (int)(scale * (float)(r * 6));
        for (int c = 0; c < CBlock::COLS; c++) {
            int n = CBlock::ShapeOfCode(cell(c, r));
            if (!n || !shapes[n - 1]) continue;
            mini_cell(dest, shapes[n - 1]->m_gfx, xs[c], y, s, &fx);
        }
    }
    if (stone) {
        // The shadow first, faint, so that the stone lies over it where they meet.
        qxgfx_sBLITFX faint = fx;
        faint.fixalpha = 0.4f * fade;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                if (!stone->Filled(i, j)) continue;
                int c = stone->m_col + j;
                if (shadow_row >= 0)
                    mini_cell(dest, stone->m_gfx, x0 + (int)(scale * (float)(c * 6)),
                              y0 + (int)(scale * (float)((shadow_row + i) * 6)), s, &faint);
            }
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                if (!stone->Filled(i, j)) continue;
                float px = stone->m_pos.x + (float)(CBlock::CELL * j);
                float py = stone->m_pos.y + (float)(CBlock::CELL * i);
                mini_cell(dest, stone->m_gfx, x0 + (int)(scale * (px / CBlock::CELL) * 6),
                          y0 + (int)(scale * (py / CBlock::CELL) * 6), s, &fx);
            }
    }
    qxgfx_PopVirtualDisplay();
}

CLayerSprite* MakeExplosion(CLayerSprite* tmpl, float x, float y, float wait) {
    CLayerSprite* e = tmpl->CreateClone();
    e->m_pos = qx3d::CVec2<float>(x, y);
    e->m_visible = true;
    e->m_frame = 0;
    e->m_frametimer = 0;
    e->m_lifetime = 0.6f;
    e->m_frametime = (qxirq_GetRandF(0, 0.1f) + 0.6f) / 16;
    e->m_wait = wait;
    return e;
}

CLayerSprite* MakeDebris(int gfx, float x, float y, float duration, float ox, float oy, float gx,
                         float gy, float strength) {
    CLayerSprite* d = new CLayerSprite();
    d->m_ready = true;
    d->m_visible = true;
    d->m_framecnt = 1;
    d->m_lifetime = 2.0f;
    if (gfx > 0) {
        d->m_gfx = gfx;
        qxgfx_AddRef(gfx);
    } else {
        d->m_lifetime = 0;
    }
    // Both steps live in the step list, which owns them; the pull is marked
    // concurrent, so the first frame moves it into the concurrent steps, where
    // it runs alongside the burst from then on.
    CStabAction_SetGravity* pull = new CStabAction_SetGravity(d, gx, gy, strength);
    pull->m_concurrent = true;
    d->m_skript.PutBack(pull);
    d->m_skript.PutBack(new CStabAction_OffsetTimed(d, duration, ox, oy));
    d->m_pos = qx3d::CVec2<float>(x, y);
    return d;
}

void ActEffects(queue<CLayerSprite>& effects, float dt) {
    for (int i = 0; i < effects.Count();) {
        CLayerSprite* s = effects[i];
        s->Action(dt);
        if (s->m_lifetime < 0) {
            effects.Remove(s);
            delete s;
        } else {
            i++;
        }
    }
}

void DrawEffects(queue<CLayerSprite>& effects, int dest, int yoff) {
    for (int i = 0; i < effects.Count(); i++) {
        CLayerSprite* s = effects[i];
        float y = s->m_pos.y;
        s->m_pos.y = y + (float)yoff;
        s->Draw(dest);
        s->m_pos.y = y;
    }
}

void DeleteEffects(queue<CLayerSprite>& effects) {
    while (CLayerSprite* s = effects.GetBack()) delete s;
}

CActor* FindLayer(const char* name) {
    CRoot* r = root();
    return r ? r->FindActor(name) : nullptr;
}

void SetNewState(const char* name) {
    if (CRoot* r = root()) r->SetNewState(name);
}

}  // namespace qxplayfield

using namespace qxplayfield;

// ---------------------------------------------------------------- the layer

CLayerGame::CLayerGame() {
    for (int n = 1; n <= CBlock::SHAPES; n++) m_shapes.PutBack(CBlock::CreateShape(n));
    m_water = FindLayer("water");
    m_fall = FindLayer("fall");
    m_fallwelle = FindLayer("fall_welle");
    m_paralax = 0.5f;
    m_linestarget = 20;
    StartNewGame();
}

CLayerGame::~CLayerGame() {
    DeleteEffects(m_effects);
    while (CBlock* b = m_shapes.GetBack()) delete b;
}

// A special-cell layer found at construction, as long as the state still has
// it: a script may have deleted it since.
CActor* CLayerGame::special(CActor*& layer, const char* name) {
    if (layer && FindLayer(name) != layer) layer = nullptr;
    return layer;
}

void CLayerGame::StartNewGame() {
    m_gameover = false;
    char buf[256] = "SCORE";
    try {
        if (CRoot* r = root()) r->TranslateVar(buf);
    } catch (const char* e) {
        CDebug::__nil__("CLayerGame\nSCORE: %s", e);
    }
    m_score = 0;
    sscanf(buf, "%d", &m_score);
    m_linesleft = m_linestarget;
    m_sectimer = 0;
    m_totallines = 0;
    m_seclen = 1.0f;
    m_seconds = 0;
    SetNewBlock();
    CBlock::ClearArr();
    m_repeatinterval = 0.1f;
    speed = 1.0f;
}

void CLayerGame::SetNewBlock() {
    if (m_shapes.Count() == 0) return;
    CBlock* b = m_shapes[qxirq_GetRand() % m_shapes.Count()];
    b->m_visible = true;
    b->m_ready = true;
    b->m_col = 5 - b->m_width / 2;
    b->m_row = 0;
    b->m_pos = qx3d::CVec2<float>((float)(b->m_col * CBlock::CELL), 0);
    m_cur = b;
}

int CLayerGame::check_move(int dx, int dy) { return check_move_pixel(dx, dy); }

int CLayerGame::check_move_pixel(int dx, int dy) { return !m_cur || m_cur->Blocked(dx, dy) ? 1 : 0; }

int CLayerGame::move_cur_stone(int kind) {
    if (!m_cur) return 0;
    switch (kind) {
    case 1:
    case 2: {
        int dx = kind == 1 ? -1 : 1;
        if (check_move(dx, 0)) return 0;
        SendMsg("waveplayer.play move");
        m_cur->m_col += dx;
        return 1;
    }
    case 0:
        if (check_move(0, 1)) return 0;
        SendMsg("waveplayer.play move");
        m_cur->m_row++;
        return 1;
    case 4:
        if (!m_cur->Turn()) return 0;
        SendMsg("waveplayer.play turn");
        return 1;
    default:
        return 1;
    }
}

void CLayerGame::set_stone() {
    if (!m_cur) return;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!m_cur->Filled(i, j)) continue;
            int c = m_cur->m_col + j, r = m_cur->m_row + i;
            if (!in_well(c, r)) continue;
            if (cell(c, r) != ' ') drop_stone(c, r);
            cell(c, r) = m_cur->m_letter;
        }
    int n = check_full_line();
    m_linesleft -= n;
    m_totallines += n;
    m_score += 40 * n + 5;
}

int CLayerGame::check_full_line() {
    int n = 0;
    for (int r = 0; r < CBlock::ROWS; r++) {
        bool full = true;
        for (int c = 0; c < CBlock::COLS && full; c++) full = cell(c, r) != ' ';
        if (!full) continue;
        delete_line(r);
        n++;
    }
    return n;
}

void CLayerGame::delete_line(int row) {
    if (row < 0 || row >= CBlock::ROWS) return;
    delete_line_queue.PutFront(&row_numbers[row]);
    SendMsg("waveplayer.play destroyline");
    for (int c = CBlock::COLS - 1; c >= 0; c--) explode_cell(c, row, true, false);
    for (int c = 0; c < CBlock::COLS; c++) explode_cell(c, row, false, true);
    if (m_cur) holdpos = m_cur->m_pos;
    m_effecttimer = 0.9f;
}

void CLayerGame::drop_stone(int column, int row) {
    if (!in_well(column, row)) return;
    explode_cell(column, row, true, true);
    if (m_cur) holdpos = m_cur->m_pos;
    m_effecttimer = 0.9f;
}

void CLayerGame::explode_cell(int c, int r, bool explosion, bool debris) {
    float x = (float)(c * CBlock::CELL + 16), y = (float)(r * CBlock::CELL + 16);
    if (explosion) {
        if (CLayerSprite* tmpl = dynamic_cast<CLayerSprite*>(FindLayer("explosion")))
            m_effects.PutBack(MakeExplosion(tmpl, x, y, (float)c * 0.005f));
    }
    if (debris) {
        int n = CBlock::ShapeOfCode(cell(c, r));
        CBlock* shape = n ? m_shapes[n - 1] : nullptr;
        int a = qxirq_GetRandI();
        int b = qxirq_GetRandI();
        m_effects.PutBack(MakeDebris(shape ? shape->m_gfx : 0, x, y, 0.3f, 0.5f * (float)(40 - a % 80),
                                     0.5f * (float)(b % 20 - 180), (float)qxgfx_displaywidth * 0.5f, 960.0f,
                                     300.0f));
        cell(c, r) = ' ';
    }
}

void deletelines() {
    while (int* p = delete_line_queue.GetBack()) {
        int row = *p;
        if (row < 0 || row >= CBlock::ROWS) continue;
        memmove(CBlock::m_arr + CBlock::COLS, CBlock::m_arr, (size_t)(row * CBlock::COLS));
        memset(CBlock::m_arr, ' ', CBlock::COLS);
    }
}

void CLayerGame::UpdateScore() {
    char msg[64];
    snprintf(msg, sizeof msg, "varmgr.SCORE=%d", m_score);
    SendMsg(msg);
    if (CLayerFloatingNumber* n = dynamic_cast<CLayerFloatingNumber*>(FindLayer("linesleft")))
        n->SetValue(m_endless ? m_totallines : m_linesleft);
}

// ---------------------------------------------------------------- one frame

void CLayerGame::Action(float dt) {
    // 1. Seconds played.
    if (!m_gameover) {
        m_sectimer += dt;
        if (m_sectimer > m_seclen) {
            m_sectimer = 0;
            m_seconds++;
            if (CLayerFloatingNumber* t = dynamic_cast<CLayerFloatingNumber*>(FindLayer("time")))
                t->SetValue(m_seconds);
        }
    }

    // 2. The layer's own script.
    CActor::Action(dt);

    // 3. Mini-map fade, effects, the special cells' animation.
    if (minimap_off)
        minimap_fade -= dt * minimap_fadespeed;
    else
        minimap_fade = 1.0f;
    ActEffects(m_effects, dt);
    if (CActor* l = special(m_water, "water")) l->Action(dt);
    if (CActor* l = special(m_fall, "fall")) l->Action(dt);
    if (CActor* l = special(m_fallwelle, "fall_welle")) l->Action(dt);

    // 4. Explosion pause: the removed rows collapse 0.4 s into it.
    if (m_effecttimer > 0) {
        if (m_effecttimer < 0.5f) deletelines();
        m_effecttimer -= dt;
        if (m_effecttimer > 0) return;
        m_locktimer = 0;
        if (m_gameover) {
            m_effecttimer = 1000;  // frozen until the state switch
            SetNewState("choose");
            return;
        }
        if (m_linesleft < 1 && !m_endless) {
            m_effecttimer = 1000;  // frozen until the script takes over
            if (CRoot* r = root()) r->Execute("state.cfg", "LinesDone");
            return;
        }
    }
    if (!m_cur) return;

    // 5. Presses.
    bool harddrop = Pressed(32) || Pressed(88);
    if (Pressed(176) || Pressed(89)) {
        m_repeattimer = 0;
        move_cur_stone(4);
    }
    if (Pressed(177) || Pressed(65)) {
        m_repeattimer = 0;
        move_cur_stone(1);
    }
    if (Pressed(178) || Pressed(66)) {
        m_repeattimer = 0;
        move_cur_stone(2);
    }

    // 6. Repeat tick: held keys, the stone's column, sliding off a ledge.
    m_repeattimer += dt;
    if (m_repeattimer > m_repeatinterval) {
        m_repeattimer = 0;
        if (qxinput_Keys[170]) SetNewState("levelinit");
        if (qxinput_Keys[177]) move_cur_stone(1);
        if (qxinput_Keys[178]) move_cur_stone(2);
        if (qxinput_Keys[65]) move_cur_stone(1);
        if (qxinput_Keys[66]) move_cur_stone(2);
        m_cur->m_pos.x = (float)(m_cur->m_col * CBlock::CELL);
        if (m_locktimer > 0) {
            if (!check_move(0, 1)) {
                m_cur->m_row++;
                m_cur->m_pos.y += CBlock::CELL;
                m_locktimer = 0;
            } else if (check_move(0, 0)) {
                m_locktimer = dt;
                m_repeattimer = m_repeatinterval;
                SendMsg("waveplayer.play drop");
            }
        }
    }

    // 7. Lock delay, then the stone is set and the next one comes.
    if (m_locktimer > 0) {
        m_locktimer -= dt;
        if (m_locktimer > 0) return;
        set_stone();
        speed_up();
        SetNewBlock();
        if (check_move(0, 0)) {
            m_gameover = true;
            SendMsg("waveplayer.play gameover");
        } else {
            SendMsg("waveplayer.play setblock");
        }
    }

    // 8. Fall distance.
    if (qxinput_Keys[179]) {
        if (speed == 1.0f) speed = 4.0f;
        speed += dt * 4 * speed;
    } else {
        speed = 1.0f;
    }
    float d = dt * move_speed * speed;
    if (harddrop) d += 9000;
    if (Pressed(180)) {
        pause = !pause;
        // The level script shows (and takes away) what tells the player.
        if (CRoot* r = root()) r->Execute("state.cfg", pause ? "Paused" : "Resumed");
    }
    if (pause) {
        d = 0;
        harddrop = false;
    }
    // Held long enough, the accelerated drop's speed grows without bound (to
    // infinity, and 0 x infinity in a frame of no time); far below that, d - 32
    // would round back to d. A fall this long reaches the floor in this frame
    // anyway, in half-cell rounds.
    if (!(d <= MAX_FALL)) d = MAX_FALL;

    // 9. Descent in steps shorter than a cell, each testing the position the
    // previous one reached, so a stone never passes through a block. A hard
    // drop goes on until it lands: with the fall distance near a multiple of
    // a cell its rounds would move next to nothing.
    float step = harddrop ? CBlock::CELL / 2 : fmodf(d, (float)CBlock::CELL);
    for (int round = 0;; round++) {
        if (check_move_pixel(0, 0)) {
            land();
            break;
        }
        m_cur->m_pos.y += step;
        m_cur->m_row = (int)(m_cur->m_pos.y / CBlock::CELL);
        m_cur->m_pos.x = (float)(m_cur->m_col * CBlock::CELL);
        d -= CBlock::CELL;
        // The floor stops every stone within 2 x ROWS half-cell rounds.
        if (harddrop ? round > 2 * CBlock::ROWS + 2 : !(d > CBlock::CELL)) break;
    }

    // 10.
    UpdateScore();
    m_cur->Action(dt);
}

// The stone has reached a blocked position: it rests at the top of the row it
// reached and is set after the lock delay. A fast step (28 to 31 px) from the
// last free position can carry it up to 4 px into the row of a settled cell,
// or its bottom row past the floor; it then rests one row higher, on the cell
// or the floor, so no settled cell is ever overwritten.
void CLayerGame::land() {
    m_locktimer = 0.5f;
    SendMsg("waveplayer.play drop");
    int row = rest_row();
    m_cur->m_row = row;
    m_cur->m_pos = qx3d::CVec2<float>((float)(m_cur->m_col * CBlock::CELL), (float)(row * CBlock::CELL));
}

int CLayerGame::rest_row() {
    int row = m_cur->m_row;
    if (row + m_cur->m_height > CBlock::ROWS) row = CBlock::ROWS - m_cur->m_height;
    if (row > 0 && blocked_at_row(row) && !blocked_at_row(row - 1)) row--;
    return row;
}

// A free stone at y falls through every position down to the first blocked
// one; all positions from the top of a row r to 4 px into the row below are
// free exactly when the stone is free at the tops of rows r and r + 1 (the
// blocks' margin), so it comes to rest on the last row whose top is free
// from its own on. A stone already blocked lands where it is.
int CLayerGame::landing_row() {
    if (!m_cur) return 0;
    if (m_cur->Blocked(0, 0)) return rest_row();
    int row = (int)(m_cur->m_pos.y / CBlock::CELL);
    while (row < CBlock::ROWS && !blocked_at_row(row + 1)) row++;
    return row;
}

// Within the blocks' margin of a row's top (4 px either way) the collision
// test lets the stone overlap a settled cell above or below it: slid under a
// ledge, or in the frame before it lands. There it is drawn at that row's
// top, where it overlaps nothing; elsewhere the cells it overlaps are the
// ones the test has found free, and it is drawn where it is.
int CLayerGame::drawn_stone_y() {
    if (!m_cur) return 0;
    int y = (int)m_cur->m_pos.y, rest = landing_row() * CBlock::CELL;
    if (y >= rest) return rest;
    if (y < 0 || !overlaps_cells(y)) return y;
    int e = y % CBlock::CELL, top = y - e;
    if (e <= 4) return top;
    if (e >= CBlock::CELL - 4) return top + CBlock::CELL;
    return y;
}

// Whether the stone drawn at height y would cover a settled cell.
bool CLayerGame::overlaps_cells(int y) const {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!m_cur->Filled(i, j)) continue;
            int c = m_cur->m_col + j, top = y + i * CBlock::CELL;
            for (int r = top / CBlock::CELL; r <= (top + CBlock::CELL - 1) / CBlock::CELL; r++)
                if (in_well(c, r) && cell(c, r) != ' ') return true;
        }
    return false;
}

bool CLayerGame::blocked_at_row(int row) {
    float y = m_cur->m_pos.y;
    m_cur->m_pos.y = (float)(row * CBlock::CELL);
    bool blocked = m_cur->Blocked(0, 0);
    m_cur->m_pos.y = y;
    return blocked;
}

// ---------------------------------------------------------------- messages

int CLayerGame::ParseMsg(const char* msg) {
    CBlock* shapes[CBlock::SHAPES] = {};
    for (int i = 0; i < m_shapes.Count() && i < CBlock::SHAPES; i++) shapes[i] = m_shapes[i];
    if (strstr(msg, ".map")) {
        ParseMapRow(msg, linecount);
    } else if (strstr(msg, ".block")) {
        ParseBlockKey(msg, shapes, m_shapes.Count(), "CLayerGame");
    } else if (strstr(msg, ".paralax_factor")) {
        if (!GetValue_FLOAT(msg, m_paralax)) qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
    } else if (strstr(msg, ".move_speed")) {
        if (!GetValue_FLOAT(msg, move_speed)) qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
    } else if (parse_endless_key(msg)) {  // endless, speedup, speedmax
    } else if (strstr(msg, ".lines")) {
        int n;
        if (GetValue_INT(msg, n)) {
            m_linestarget = n;
            m_linesleft = n;
        } else {
            qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
        }
    } else if (strstr(msg, ".shadow")) {
        if (!GetValue_BOOL(msg, m_shadow)) qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
    } else {
        qxfault_Report(qxfault_UNKNOWN, "CLayerGame(%s)\nunknown key: %s", m_name, msg);
    }
    return 1;
}

bool CLayerGame::parse_endless_key(const char* msg) {
    if (strstr(msg, ".endless")) {
        if (!GetValue_BOOL(msg, m_endless)) qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
    } else if (strstr(msg, ".speedup")) {
        // <lines>:<pixels per second>, both above 0
        const char* v = strchr(msg, '=');
        int n = 0;
        float step = 0;
        if (v && sscanf(v + 1, "%d:%f", &n, &step) == 2 && n > 0 && step > 0) {
            m_speeduplines = n;
            m_speedupstep = step;
        } else {
            qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
        }
    } else if (strstr(msg, ".speedmax")) {
        float f;
        if (GetValue_FLOAT(msg, f) && f >= 0)
            m_speedmax = f;
        else
            qxfault_Report(qxfault_VALUE, "CLayerGame\ninvalid value: %s", msg);
    } else {
        return false;
    }
    return true;
}

void CLayerGame::speed_up() {
    if (m_speeduplines <= 0) return;
    int steps = m_totallines / m_speeduplines - m_speedups;
    if (steps <= 0) return;
    m_speedups += steps;
    if (m_speedmax > 0 && move_speed >= m_speedmax) return;
    move_speed += m_speedupstep * (float)steps;
    if (m_speedmax > 0 && move_speed > m_speedmax) move_speed = m_speedmax;
    if (CRoot* r = root()) r->Execute("state.cfg", "SpeedUp");
}

// ---------------------------------------------------------------- drawing

int CLayerGame::scroll_offset() {
    float h = m_effecttimer > 0 ? holdpos.y : (m_cur ? (float)drawn_stone_y() : 0);
    return ScrollOffset(h);
}

void CLayerGame::DrawMap(int dest, int yoff) {
    CBlock* shapes[CBlock::SHAPES] = {};
    for (int i = 0; i < m_shapes.Count() && i < CBlock::SHAPES; i++) shapes[i] = m_shapes[i];
    CActor* special_layers[3] = {special(m_fall, "fall"), special(m_fallwelle, "fall_welle"),
                                 special(m_water, "water")};
    minimap_off = false;
    minimap_off = DrawCells(dest, yoff, scale, shapes, special_layers);
}

// The map at the place the last layout gave it, with the falling stone where
// it is drawn in the well and, with the shadow on, its landing shadow.
void CLayerGame::DrawMiniMap(int dest, int yoff) {
    CBlock* shapes[CBlock::SHAPES] = {};
    for (int i = 0; i < m_shapes.Count() && i < CBlock::SHAPES; i++) shapes[i] = m_shapes[i];
    _RECT home = MiniMapRect(scale);
    if (m_mapx == MAP_HIDDEN) return;
    int x0 = m_mapx >= 0 ? m_mapx : home.left, y0 = m_mapy >= 0 ? m_mapy : home.top;
    CBlock* stone = m_cur;
    int shadow = -1;
    float y = 0;
    if (stone) {
        y = stone->m_pos.y;
        if (m_effecttimer <= 0) {
            stone->m_pos.y = (float)drawn_stone_y();
            if (m_shadow) shadow = landing_row();
        }
    }
    DrawMiniMapAt(dest, x0, y0, scale, minimap_fade, shapes, stone, shadow);
    if (stone) stone->m_pos.y = y;
}

_RECT CLayerGame::aim_rect(int yoff) {
    int left = m_cur->m_col * CBlock::CELL;
    return _RECT{left, drawn_stone_y() + yoff, left + m_cur->m_width * CBlock::CELL, qxgfx_displayheight};
}

namespace {
bool overlaps(const _RECT& a, const _RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A layer's rectangle on the display at its position (its size: m_rect).
_RECT layer_rect(const CActor* l) {
    int x = (int)l->m_pos.x, y = (int)l->m_pos.y;
    return _RECT{x, y, x + (l->m_rect.right - l->m_rect.left), y + (l->m_rect.bottom - l->m_rect.top)};
}

// Where a layer that has no room beside the aim waits: above the display,
// its children (placed from its corner) with it.
const float OUT_OF_SIGHT = -4096.0f;
}  // namespace

// The layer stands at its own place unless that lies over the aim; then at
// the mirrored place on the other side of the display; when neither is free,
// out of sight until the stone has passed.
void CLayerGame::give_way(GiveWay& g, const char* name, const _RECT& aim) {
    CActor* l = FindLayer(name);
    if (!l) {
        g.layer = nullptr;
        return;
    }
    if (l != g.layer) {
        g.layer = l;
        g.home = l->m_pos;
    }
    float w = (float)(l->m_rect.right - l->m_rect.left);
    const float xs[2] = {g.home.x, (float)qxgfx_displaywidth - g.home.x - w};
    for (float x : xs) {
        l->m_pos = qx3d::CVec2<float>(x, g.home.y);
        if (!overlaps(layer_rect(l), aim)) return;
    }
    l->m_pos = qx3d::CVec2<float>(g.home.x, OUT_OF_SIGHT);
}

// The panels first, then the mini map: on its own side when the aim leaves
// it free, else on the other; below the panels that stand at its place
// there. With no room on either side (a banner under the numbers, for a
// moment) it is not drawn.
void CLayerGame::lay_out(int yoff) {
    _RECT aim = aim_rect(yoff);
    give_way(m_hud, "hud", aim);
    give_way(m_banner, "banner", aim);
    _RECT home = MiniMapRect(scale);
    int w = home.right - home.left, h = home.bottom - home.top;
    const int xs[2] = {home.left, qxgfx_displaywidth - home.right};
    for (int x : xs) {
        _RECT r{x, home.top, x + w, home.top + h};
        if (overlaps(r, aim)) continue;
        for (int pass = 0; pass < 2; pass++)  // a panel may lie under the one above it
            for (GiveWay* g : {&m_hud, &m_banner}) {
                CLayer* l = dynamic_cast<CLayer*>(g->layer);
                if (!l || !l->m_visible) continue;
                _RECT panel = layer_rect(g->layer);
                if (overlaps(r, panel)) r = _RECT{x, panel.bottom + home.top, x + w, panel.bottom + home.top + h};
            }
        if (r.bottom > qxgfx_displayheight) continue;
        m_mapx = r.left;
        m_mapy = r.top;
        return;
    }
    m_mapx = m_mapy = MAP_HIDDEN;
}

// The stone's cells, faint, where it would come to rest.
void CLayerGame::draw_shadow(int dest, int yoff, int row) {
    if (m_cur->m_gfx <= 0) return;
    qxgfx_sBLITFX fx{};
    fx.scale_x = fx.scale_y = 1.0f;
    fx.fixalpha = 0.35f;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!m_cur->Filled(i, j)) continue;
            int x = (m_cur->m_col + j) * CBlock::CELL, y = (row + i) * CBlock::CELL + yoff;
            qxgfx_BLIT(dest, m_cur->m_gfx, x, y, nullptr, BLIT_FXBLEND, &fx);
            qxgfx_DrawRect(dest, x + 1, y + 1, x + CBlock::CELL - 2, y + CBlock::CELL - 2, 0xE0E0E0);
        }
}

// While the landing place lies (partly) below the view: a marker at the lower
// edge over the stone's columns, with the rows it has still to fall.
void CLayerGame::draw_marker(int dest, int yoff, int row) {
    int bottom = (row + m_cur->m_height) * CBlock::CELL + yoff;
    if (bottom <= qxgfx_displayheight) return;
    int h = qxgfx_displayheight;
    int left = m_cur->m_col * CBlock::CELL, right = left + m_cur->m_width * CBlock::CELL;
    int rows = row - drawn_stone_y() / CBlock::CELL;
    char text[16], line[17];
    snprintf(text, sizeof text, "%d", rows < 0 ? 0 : rows);
    snprintf(line, sizeof line, "%s\n", text);
    _font* font = qxgfx_cur_font;
    qxgfx_cur_font = nullptr;  // the system font
    _RECT size;
    qxgfx_text_rect.left = qxgfx_text_xpos = qxgfx_text_ypos = 0;
    qxgfx_GetTextRect(&size, line);  // a line ended by a break counts as the widest
    int tw = size.right;
    // A dark plate with a down arrow and the number, over a bright bar.
    int arrow = 9, pw = arrow + 3 + tw + 6, ph = 16;
    int px = (left + right - pw) / 2, py = h - 4 - ph;
    qxgfx_sBLITFX fx{};
    fx.scale_x = fx.scale_y = 1.0f;
    fx.fixalpha = 0.7f;
    _RECT plate{0, 0, pw, ph};
    qxgfx_BLITColor(dest, 0x000000, px, py, &plate, BLIT_FXBLEND, &fx);
    fx.fixalpha = 0.85f;
    _RECT bar{0, 0, right - left - 4, 3};
    qxgfx_BLITColor(dest, 0xFFE060, left + 2, h - 3, &bar, BLIT_FXBLEND, &fx);
    int ax = px + 3, ay = py + 4;
    for (int k = 0; k < 5; k++)  // a filled triangle pointing down
        qxgfx_DrawLine(dest, ax + k, ay + 2 + k, ax + arrow - 1 - k, ay + 2 + k, 0xFFE060);
    qxgfx_DrawFillRect(dest, ax + 3, ay - 2, ax + 6, ay + 2, 0xFFE060);
    qxgfx_text_rect.left = px + arrow + 5;
    qxgfx_text_rect.right = qxgfx_displaywidth;
    qxgfx_text_xpos = px + arrow + 5;
    qxgfx_text_ypos = py + 2;
    qxgfx_DrawText(dest, text, 0, nullptr);
    qxgfx_cur_font = font;
}

void CLayerGame::Draw(int dest) {
    int yoff = scroll_offset();
    bool falling = m_cur && m_effecttimer <= 0;
    if (falling) lay_out(yoff);
    DrawMap(dest, yoff);
    if (CActor* bkgnd = FindLayer("bkgnd")) bkgnd->m_pos.y = (float)yoff;
    if (CActor* paralax = FindLayer("paralax_left")) paralax->m_pos.y = (float)yoff * m_paralax;
    if (falling) {
        int row = landing_row();
        if (m_shadow) draw_shadow(dest, yoff, row);
        qx3d::CVec2<float> pos = m_cur->m_pos;
        m_cur->m_pos.y = (float)(drawn_stone_y() + yoff);
        m_cur->Draw(dest);
        m_cur->m_pos = pos;
        DrawMiniMap(dest, yoff);
        if (m_shadow) draw_marker(dest, yoff, row);
    } else {
        DrawMiniMap(dest, yoff);
        DrawEffects(m_effects, dest, yoff);
    }
}
