/*
 * Chooses a landing place for a stone by trying it in copies of the well, then turns that choice
 * into one button press at a time. BestPlacement and MostLinesOneStone share drop and clear_lines,
 * but only the former weighs the resulting well. NextMove keeps no state: it compares the stone as
 * it is now with the target, so it can be asked again after every update.
 */
#include "autoplay_bot.h"

#include <cstring>

namespace autoplay {

namespace {

const int COLS = CBlock::COLS;
const int ROWS = CBlock::ROWS;

bool fits(const char* well, const CBlock& p, int col, int row) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (!p.Filled(i, j)) continue;
            int c = col + j, r = row + i;
            // The bounds come before the cell lookup, which would otherwise read outside the well;
            // rows above the top count as free.
            if (c < 0 || c >= COLS || r >= ROWS) return false;
            if (r >= 0 && well[r * COLS + c] != ' ') return false;
        }
    return true;
}

// The weight of a well after a stone landed whose lowest cell is `landing`
// rows above the floor: cleared lines are good; height, holes (counted
// twice) and roughness are bad.
// Removes the full rows of w; answers their number.
int clear_lines(char* w) {
    int lines = 0;
    for (int r = 0; r < ROWS; r++) {
        bool full = true;
        for (int c = 0; c < COLS && full; c++) full = w[r * COLS + c] != ' ';
        if (!full) continue;
        lines++;
        // The rows above slide down over the full one: with r = 3, rows 0 to 2 become 1 to 3. They
        // were already scanned, so going top to bottom misses none.
        memmove(w + COLS, w, (size_t)(r * COLS));
        memset(w, ' ', COLS);
    }
    return lines;
}

double weigh(char* w, int landing) {
    int lines = clear_lines(w);
    int heights[COLS];
    int holes = 0;
    for (int c = 0; c < COLS; c++) {
        heights[c] = 0;
        for (int r = 0; r < ROWS; r++)
            if (w[r * COLS + c] != ' ') {
                heights[c] = ROWS - r;
                for (int k = r + 1; k < ROWS; k++) holes += w[k * COLS + c] == ' ';
                break;
            }
    }
    int total = 0, bump = 0;
    for (int c = 0; c < COLS; c++) {
        total += heights[c];
        if (c) bump += heights[c] > heights[c - 1] ? heights[c] - heights[c - 1] : heights[c - 1] - heights[c];
    }
    // A 2 x 2 stone alone on the floor, away from the walls, has total 4 and bump 4: -2.04 - 0.72
    // = -2.76.
    return -0.51 * total + 0.76 * lines - 0.72 * holes - 0.18 * bump - 0.1 * landing;
}

// Compares only filled against free, so the letters used for the cells do not matter.
bool same_cells(const char* a, const char* b) {
    for (int k = 0; k < 16; k++)
        if ((a[k] != ' ') != (b[k] != ' ')) return false;
    return true;
}

// Drops p straight down at col in a copy w of the well; false when it does
// not fit at the top. `row` is where it lands.
bool drop(const char* well, const CBlock& p, int col, char* w, int& row) {
    if (!fits(well, p, col, 0)) return false;
    row = 0;
    while (fits(well, p, col, row + 1)) row++;
    memcpy(w, well, (size_t)(ROWS * COLS));
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (p.Filled(i, j)) w[(row + i) * COLS + col + j] = 'x';
    return true;
}

}  // namespace

int MostLinesOneStone(const char* well) {
    int most = 0;
    for (int n = 1; n <= CBlock::SHAPES; n++) {
        CBlock* p = CBlock::CreateShape(n);
        for (int turn = 0; turn < 4; turn++, p->Rotate())
            for (int col = 0; col + p->m_width <= COLS; col++) {
                char w[ROWS * COLS];
                int row;
                if (!drop(well, *p, col, w, row)) continue;
                int lines = clear_lines(w);
                if (lines > most) most = lines;
            }
        delete p;
    }
    return most;
}

Placement BestPlacement(const char* well, const char* pattern) {
    Placement best;
    CBlock p(pattern, 'x');
    for (int turn = 0; turn < 4; turn++, p.Rotate()) {
        for (int col = 0; col + p.m_width <= COLS; col++) {
            char w[ROWS * COLS];
            int row;
            if (!drop(well, p, col, w, row)) continue;
            double s = weigh(w, ROWS - row - p.m_height);
            // Scores are often negative, so the first fit is taken whatever its score. Ties keep
            // the earlier find: fewer turns, then the column further left.
            if (!best.valid || s > best.score) {
                best.valid = true;
                memcpy(best.pattern, p.m_pattern, sizeof best.pattern);
                best.col = col;
                best.score = s;
            }
        }
    }
    return best;
}

Move NextMove(const CBlock& stone, const Placement& target) {
    if (!target.valid) return DROP;
    // Turning comes first because target.col was found for the turned pattern. With the shape
    // right, m_col 3 and target column 5 give RIGHT until they match, then DROP.
    if (!same_cells(stone.m_pattern, target.pattern)) return TURN;
    if (stone.m_col > target.col) return LEFT;
    if (stone.m_col < target.col) return RIGHT;
    return DROP;
}

}  // namespace autoplay
