// The choose screen's playfield (layer class "choose"): the well of the game
// layer, configured the same way by ".map" rows and block pictures, playing a
// demonstration -- stones fall down the leftmost column at the base speed, the
// player may only turn them, and a landing stone bursts into explosions and
// debris instead of being set; after the burst pause the next stone starts at
// the top left. Nothing is scored, no line is removed, no sound is played.
//
// It shares the class-wide grid with the game layer (and clears it when it is
// built) but has module values of its own, and no special-cell layers.
#pragma once

#include "game/layergame.h"

class CLayerChoose : public CLayer {
public:
    CLayerChoose();
    ~CLayerChoose() override;

    void Action(float dt) override;
    void Draw(int dest) override;
    int ParseMsg(const char* msg) override;

    void DrawMap(int dest, int yoff);
    void DrawMiniMap(int dest, int yoff);

    void StartNewGame();
    void SetNewBlock();
    // 4 turns the stone (without sound), 1 when done; other kinds do nothing.
    int move_cur_stone(int kind);
    // The landed stone bursts into explosions and debris (only when the state
    // has a layer "explosion").
    void ExplodeStone();
    // The digit sprites "score_z1" to "score_z5" show the score.
    void UpdateScore();

    CBlock* m_shapes[CBlock::SHAPES] = {};
    CBlock* m_cur = nullptr;
    // The score is the actor's m_score; it stays 0.
    int m_totallines = 0;
    float m_repeattimer = 0;
    float m_repeatinterval = 0.1f;
    float m_effecttimer = 0;
    queue<CLayerSprite> m_effects;
    float m_paralax = 0.5f;
    bool m_resting = false;  // landed, not burst
    // Key "startrow": the row every stone starts at (0: the top).
    int m_startrow = 0;
    // Key "floor": the display line the well's floor is drawn at, the view
    // then standing still so the stone is seen falling; below 0 (the
    // default) the view follows the stone.
    int m_floor = -1;

private:
    // The keys that place the demonstration; false for any other key.
    bool parse_view_key(const char* msg);
};

// Module-wide values of the choose screen's playfield, separate from the
// game's.
namespace qxchoose {
extern const float move_speed;  // pixels per second
extern float speed;
extern bool pause;
extern bool drop;  // a new stone is due after the burst pause
extern int linecount;
extern qx3d::CVec2<float> holdpos;
extern float scale;
extern bool minimap_off;
}  // namespace qxchoose
