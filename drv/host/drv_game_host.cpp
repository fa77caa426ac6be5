// Host stand-in for the console's side of the game's entry. There is no menu
// program on a PC, so the program simply ends. For tests and for people who
// want to look at frames, KORVALIN_SHOTS=<folder>:<frame>,<frame>,... writes
// the back buffer after those frames (counted from 1) as
// <folder>/frame<number>.png.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "game/os_main.h"
#include "gfx/qxgfx.h"

void drv_sys_StartMenu() {}

namespace {
struct Shots {
    bool ready = false;
    std::string folder;
    std::set<int> frames;

    void load() {
        ready = true;
        const char* spec = getenv("KORVALIN_SHOTS");
        if (!spec) return;
        const char* colon = strrchr(spec, ':');
        if (!colon) return;
        folder.assign(spec, colon);
        for (const char* p = colon + 1; *p;) {
            char* end;
            long n = strtol(p, &end, 10);
            if (end == p) break;
            if (n > 0) frames.insert((int)n);
            p = *end == ',' ? end + 1 : end;
        }
    }
} shots;
}  // namespace

void drv_sys_AfterFrame(int frame) {
    if (!shots.ready) shots.load();
    if (shots.frames.count(frame) == 0) return;
    char path[1024];
    snprintf(path, sizeof path, "%s/frame%d.png", shots.folder.c_str(), frame);
    qxgfx_WritePNG(0, path);
}
