// The player of korvalin-autoplay: where a stone should go in a well, and
// which button to press next to bring the falling stone there.
//
// The placement is the usual one of falling-block players: every turn and
// column of the stone is dropped straight down in a copy of the well and the
// result is weighed by its cleared lines, the height of the stack, the holes
// under it and its roughness. The player works on what the game shows after
// every update, so a move the game refuses only makes it think again. Stones
// are turned by the game's own shapes (CBlock), so a planned turn is the one
// the game makes.
#pragma once

#include "game/layergame.h"

namespace autoplay {

struct Placement {
    bool valid = false;
    char pattern[17] = "";  // the stone's pattern once turned (as CBlock keeps it)
    int col = 0;
    double score = 0;
};

// The best place for a stone of that pattern in `well` (CBlock::m_arr's
// layout, ' ' free).
Placement BestPlacement(const char* well, const char* pattern);

// The most lines one stone can clear in `well`: every shape, turn and column
// dropped straight down. A level whose line target is not above it could be
// won by the first stone, whichever it is.
int MostLinesOneStone(const char* well);

// What the stone needs next to reach `target`: a turn, a step left or right,
// or the drop (also when there is no valid target).
enum Move { TURN, LEFT, RIGHT, DROP };
Move NextMove(const CBlock& stone, const Placement& target);

}  // namespace autoplay
