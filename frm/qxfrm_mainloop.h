// The frame loop. Each pass measures the frame time (capped at 0.05 s, so after
// a stall the game slows down instead of jumping), lets the current state run
// the whole frame, then reads input and updates sound, and watches the two
// button chords. The loop owns no game logic.
#pragma once

class CRoot;

struct osmain_sLOOP {
    bool exit_requested = false;  // the exit chord works once per run
};

// One pass of the loop; returns false (doing nothing) when osmain_endgame is set.
bool osmain_Pass(osmain_sLOOP& loop);
// Passes until osmain_endgame is set.
void osmain_Run(osmain_sLOOP& loop);
