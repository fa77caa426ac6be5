// The recorded-input session as the program starts it: the input's first line
// is the value of KORVALIN_FRAMETIME and the rest a recorded input file, opened by name through KORVALIN_REPLAY while
// KORVALIN_RECORD names a recording. The session replays up to 2000 updates
// (the live input changing under it), ends, and the recording it wrote is
// replayed in turn: it must give back every update the first replay gave.
// The file names themselves vary too (a missing replay, a recording that
// cannot be created).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drv/drv_host_input.h"
#include "fuzz/fuzz_files.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace {
std::string line_of(const std::string& all, size_t& start) {
    size_t nl = all.find('\n', start);
    if (nl == std::string::npos) nl = all.size();
    std::string l = all.substr(start, nl - start);
    start = nl + 1 > all.size() ? all.size() : nl + 1;
    return l;
}

bool same(const drv_host_sFRAME& a, const drv_host_sFRAME& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y && a.mousebuttons == b.mousebuttons;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    std::string frametime = line_of(all, at);
    std::string rest = all.substr(at);
    const std::string dir = fuzzfiles::folder();
    fuzzfiles::put("in.replay", &rest);
    const std::string in = dir + "in.replay", out = dir + "out.replay";
    remove(out.c_str());
    // The names: usually the files above, sometimes none, a folder or a
    // missing file, chosen by the first byte of the recording.
    int pick = rest.empty() ? 0 : (unsigned char)rest[0] % 8;
    std::string replay_name = pick == 1 ? "" : pick == 2 ? dir + "nosuch/in.replay" : in;
    std::string record_name = pick == 3 ? dir : pick == 4 ? "" : out;
    setenv("KORVALIN_FRAMETIME", frametime.c_str(), 1);
    setenv("KORVALIN_REPLAY", replay_name.c_str(), 1);
    setenv("KORVALIN_RECORD", record_name.c_str(), 1);

    osmain_endgame = 0;
    drv_host_InitSession();
    std::vector<drv_host_sFRAME> played;
    for (int i = 0; i < 2000 && !osmain_endgame; i++) {
        drv_host_sFRAME live = {(uint32_t)i * 2654435761u, i, -i, (unsigned)i & 15};
        played.push_back(drv_host_NextFrame(live));
        drv_host_FrameTime();
    }
    drv_host_ExitSession();

    // The recording replays the same updates.
    if (record_name == out) {
        CInputReplay again;
        again.ReportBadLines(false);
        if (again.Open(out.c_str())) {
            for (size_t i = 0; i < played.size(); i++) {
                drv_host_sFRAME f;
                bool end_follows = false;
                if (again.Next(&f, &end_follows) != CInputReplay::FRAME || !same(f, played[i])) abort();
            }
        }
    }
    unsetenv("KORVALIN_FRAMETIME");
    unsetenv("KORVALIN_REPLAY");
    unsetenv("KORVALIN_RECORD");
    osmain_endgame = 0;
    qxirq_SetFixedDelta(0.0f);
    return 0;
}
