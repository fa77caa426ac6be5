// Screenshots of chosen frames, for tests and for people who want to look at
// frames (host and desktop builds): KORVALIN_SHOTS=<folder>:<frame>,<frame>,...
// writes the back buffer after those frames (counted from 1, one per pass of
// the frame loop) as <folder>/frame<number>.png, and notes in
// <folder>/frames.txt, one line "frame<number> update <count>" per picture,
// how many input updates (update lines of a recording, repeat counts
// included) the game had taken by the end of that frame. The two counts
// differ where a frame takes more than one update: the start-up screen's
// load bar takes one after every block it reads (drv/host/README.md).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "drv/drv_host_input.h"
#include "gfx/qxgfx.h"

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
        // A fresh list for this run.
        if (!frames.empty()) remove((folder + "/frames.txt").c_str());
    }
} shots;
}  // namespace

void drv_host_AfterFrame(int frame) {
    if (!shots.ready) shots.load();
    if (shots.frames.count(frame) == 0) return;
    char path[1024];
    snprintf(path, sizeof path, "%s/frame%d.png", shots.folder.c_str(), frame);
    qxgfx_WritePNG(0, path);
    if (FILE* f = fopen((shots.folder + "/frames.txt").c_str(), "a")) {
        fprintf(f, "frame%d update %ld\n", frame, drv_host_UpdateCount());
        fclose(f);
    }
}
