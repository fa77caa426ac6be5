// A recorded input file, read the way a replay reads it: line by line, one
// update at a time, through repeat counts, frame times and the final "end".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "drv/drv_host_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = tmpfile();
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    rewind(f);
    CInputReplay replay;
    replay.ReportBadLines(false);  // each log line is a synced write
    replay.Attach(f, "fuzz");
    replay.TakeFrameTime();
    // A repeat count may ask for a billion updates: a bounded number suffices.
    for (int i = 0; i < 4096; i++) {
        drv_host_sFRAME frame;
        bool end_follows;
        int r = replay.Next(&frame, &end_follows);
        if (r != CInputReplay::FRAME) break;
        if (replay.FrameTimeChanged()) replay.TakeFrameTime();
    }

    // Every line on its own, as the parser sees it.
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        drv_host_sLINE parsed;
        drv_host_ParseReplayLine(line.c_str(), &parsed);
        start = nl + 1;
    }
    return 0;
}
