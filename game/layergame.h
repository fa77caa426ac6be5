// The playfield of a level (layer class "game"): a well of 10 x 20 cells of
// 32 pixels into which random stones of eight shapes fall. The layer runs the
// whole game inside its Action -- spawning, moving, turning, the smooth
// pixel-exact descent, the lock delay, full lines with their explosion pause,
// score, lines left and seconds -- and hands control back to the scripts when
// the level's line target is met (section "LinesDone") or a new stone no
// longer fits (state "choose"). It draws the well with a vertical scroll that
// follows the stone, a fading mini map and the explosion debris. With its
// shadow on, it also shows where the stone would come to rest if dropped now:
// faint cells in the well and on the mini map, and a marker at the lower edge
// while that place lies below the view. Nothing it places covers what the
// player aims at: the mini map, the numbers' panel ("hud") and the level's
// banner ("banner") move to the other side of the display, or out of sight,
// while the stone's columns lie under them.
//
// The grid (CBlock::m_arr) is class-wide and shared with the choose screen's
// playfield (game/layerchoose.h), as are the shapes' geometry, the collision
// test and the effect builders declared at the end of this header.
//
// Main thread only. The layer never owns the layers it looks up by name; it
// checks that they still exist before every use, so a script may delete them.
#pragma once

#include "frm/qxfrm_layersprite.h"
#include "util/queue.h"
#include "util/vec2.h"

// One of the eight shapes. The falling stone is not a copy: it is one of these
// objects whose pattern, column, row and position change while it falls.
class CBlock : public CLayerSprite {
public:
    static const int COLS = 10;
    static const int ROWS = 20;
    static const int CELL = 32;
    static const int SHAPES = 8;

    // A shape from its 16-character pattern (4 rows of 4) and its letter;
    // the pattern is normalised at once.
    CBlock(const char* pattern, char letter);
    ~CBlock() override;

    // Shape 1 to 8 of the fixed table ('O' bar, 'X', 'Y', 'T', 'L', 'M',
    // 'P' square, 'Z' single block); null for another number.
    static CBlock* CreateShape(int n);
    // 1 to 8 for a shape letter, 0 for any other cell code.
    static int ShapeOfCode(char code);

    // Draws every filled cell of the pattern with the shape's picture, the
    // stone's position being the pattern's top-left corner.
    void Draw(int dest) override;

    bool Filled(int i, int j) const { return m_pattern[i * 4 + j] != ' '; }
    // Moves the pattern to the top left of its box and counts its size.
    void Normalize();
    // A quarter turn clockwise of the pattern, then Normalize.
    void Rotate();
    // The collision test: true when the stone, moved by dx columns and dy rows
    // (of 32 pixels, from its pixel position), would leave the well or overlap
    // an occupied cell by more than the 4-pixel margin of a block.
    bool Blocked(int dx, int dy) const;
    // Turns the stone clockwise and pulls it back into the well. When the
    // current position is blocked, or the turned stone does not fit, the
    // stone keeps its previous pattern, size, column and row and the answer
    // is false.
    bool Turn();

    // Every grid cell blank.
    static void ClearArr();
    // 20 rows of 10 cells, row 0 at the top: ' ' empty, a shape letter a
    // settled block, '#', '*', '~' the special cells, anything else occupied.
    static char m_arr[COLS * ROWS];

    char m_pattern[17];
    char m_letter;
    int m_width = 0;
    int m_height = 0;
    int m_col = 0;
    int m_row = 0;
};

class CLayerGame : public CLayer {
public:
    CLayerGame();
    ~CLayerGame() override;

    void Action(float dt) override;
    void Draw(int dest) override;
    int ParseMsg(const char* msg) override;

    void DrawMap(int dest, int yoff);
    void DrawMiniMap(int dest, int yoff);

    // The row (of the pattern's top) where the falling stone comes to rest if
    // it is dropped now, by the landing's own collision rule.
    int landing_row();
    // The height at which the stone is drawn: its own, but never below its
    // resting place (a fall's last step may carry it a little into a settled
    // cell or the floor; the next frame lands it), and never over a settled
    // cell (the blocks' margin lets it overlap one by up to 4 px).
    int drawn_stone_y();
    // The vertical offset of the well on the display (minus the scroll).
    int scroll_offset();

    void StartNewGame();
    void SetNewBlock();
    // 1 when the move is blocked, 0 when it is free.
    int check_move(int dx, int dy);
    int check_move_pixel(int dx, int dy);
    // 1 left, 2 right, 0 down one row, 4 turn; 1 when done.
    int move_cur_stone(int kind);
    void set_stone();
    int check_full_line();
    void delete_line(int row);
    void drop_stone(int column, int row);
    void UpdateScore();

    queue<CBlock> m_shapes;
    bool m_gameover = false;
    CBlock* m_cur = nullptr;
    // The score is the actor's m_score.
    int m_totallines = 0;
    int m_linesleft = 20;
    int m_linestarget = 20;
    float m_sectimer = 0;
    float m_seclen = 1.0f;
    int m_seconds = 0;
    float m_repeattimer = 0;
    float m_repeatinterval = 0.1f;
    float m_locktimer = 0;
    float m_effecttimer = 0;
    queue<CLayerSprite> m_effects;
    float m_paralax = 0.5f;
    CActor* m_water = nullptr;
    CActor* m_fall = nullptr;
    CActor* m_fallwelle = nullptr;
    // Endless play (key "endless"): no line target, the layer "linesleft"
    // shows the lines cleared; every `m_speeduplines` lines (key "speedup")
    // the fall speed grows by `m_speedupstep`, up to `m_speedmax` (key
    // "speedmax", 0 for no limit), and the state's section "SpeedUp" runs.
    bool m_endless = false;
    int m_speeduplines = 0;
    float m_speedupstep = 0;
    float m_speedmax = 0;
    int m_speedups = 0;
    bool m_shadow = false;  // the landing shadow and marker (key ".shadow")

    // A layer of the state that gives way to the aim, and the place its
    // script gave it (taken when the playfield first meets the layer).
    struct GiveWay {
        CActor* layer = nullptr;
        qx3d::CVec2<float> home{0, 0};
    };
    GiveWay m_hud, m_banner;
    // The mini map's corner: -1 its own place, MAP_HIDDEN no room for it.
    static const int MAP_HIDDEN = -2;
    int m_mapx = -1, m_mapy = -1;

private:
    // The keys of endless play; false for any other key.
    bool parse_endless_key(const char* msg);
    // After a stone was set: the speed rises when the lines cleared reach
    // the next step of "speedup".
    void speed_up();
    // The display rectangle the player aims at: the stone's columns from its
    // drawn top down to the bottom of the display.
    _RECT aim_rect(int yoff);
    // Places the layers that give way and the mini map for this frame.
    void lay_out(int yoff);
    void give_way(GiveWay& g, const char* name, const _RECT& aim);
    void draw_shadow(int dest, int yoff, int row);
    void draw_marker(int dest, int yoff, int row);
    void explode_cell(int column, int row, bool explosion, bool debris);
    void land();
    // The row a stone at a blocked position rests on.
    int rest_row();
    bool overlaps_cells(int y) const;
    // Whether the stone would be blocked at the top of that row.
    bool blocked_at_row(int row);
    CActor* special(CActor*& layer, const char* name);
};

// Module-wide values of the game's playfield, shared by every game layer and
// kept for the whole run.
namespace qxgame {
extern float move_speed;  // pixels per second at speed 1
extern float speed;       // factor of the accelerated drop
extern bool pause;
extern int linecount;     // ".map" rows received so far
extern queue<int> delete_line_queue;
extern qx3d::CVec2<float> holdpos;
extern float scale;
extern bool minimap_off;
extern float minimap_fade;
extern float minimap_fadespeed;
}  // namespace qxgame

// Collapses the removed rows: the earliest removed (topmost) first, each
// moving every row above it down by one.
void deletelines();

// Pieces shared by both playfields.
namespace qxplayfield {
// True when key code `code` went down in this update (keyboard device).
bool Pressed(int code);
// The vertical offset of the well on the display for reference height h.
int ScrollOffset(float h);
// Stores a ".map" value as grid row (linecount mod 20), upper-cased and padded
// with blanks to 10 cells; linecount grows. Unreadable values are ignored.
void ParseMapRow(const char* msg, int& linecount);
// ".block%d" ... ".gfx=": hands the ".gfx=" text to shape n (1 to 8).
void ParseBlockKey(const char* msg, CBlock* const* shapes, int count, const char* owner);
// Draws the well's cells; special[0..2] are the layers for '#', '*', '~'
// (null: not drawn). True when a filled cell lies in the upper half of the
// display.
bool DrawCells(int dest, int yoff, float scale, CBlock* const* shapes, CActor* const* special);
// Where the mini map lies on the display unless it gives way.
_RECT MiniMapRect(float scale);
// The translucent map of the whole well in the top right corner; nothing at
// a fade of 0 or less.
void DrawMiniMap(int dest, float scale, float fade, CBlock* const* shapes, const CBlock* stone);
// The same with its top-left corner at (x0, y0) and, for a shadow_row of 0
// or more, the stone's landing shadow at that row.
void DrawMiniMapAt(int dest, int x0, int y0, float scale, float fade, CBlock* const* shapes, const CBlock* stone,
                   int shadow_row);
// The explosion clone of `tmpl` centred on (x, y) that starts after `wait`.
CLayerSprite* MakeExplosion(CLayerSprite* tmpl, float x, float y, float wait);
// A debris block with picture `gfx` (0: none, removed at once) at (x, y):
// a timed burst by (ox, oy) over `duration` and a growing pull towards
// (gx, gy) of the given strength.
CLayerSprite* MakeDebris(int gfx, float x, float y, float duration, float ox, float oy, float gx,
                         float gy, float strength);
// Every effect sprite acts; one whose lifetime fell below 0 is deleted.
void ActEffects(queue<CLayerSprite>& effects, float dt);
// Every effect sprite drawn with its y moved by yoff.
void DrawEffects(queue<CLayerSprite>& effects, int dest, int yoff);
void DeleteEffects(queue<CLayerSprite>& effects);
// The layer of that name in the current state, or null.
CActor* FindLayer(const char* name);
// Ask the current root; nothing without one.
void SetNewState(const char* name);
}  // namespace qxplayfield
