// Fuzzes actor scripts: every input line goes through ParseLine, the same
// input through ParseSkriptFile, and the resulting scripts run a few frames.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "frm/qxfrm_skript.h"
#include "fuzz_common.h"

using namespace fuzzscript;

namespace {
struct QuietActor : CActor {
    int sent = 0;
    int SendMsg(const char*) override { return ++sent; }
};

void run(CActor& a) {
    const float frames[] = {0.0f, 0.016f, 0.25f, 1.0f, 0.05f, 2.0f};
    for (float dt : frames) a.Action(dt);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietActor a;
    for (const std::string& line : lines(data, size, 128)) {
        try {
            a.ParseLine(line.c_str());
        } catch (const char*) {
        }
    }
    run(a);

    static const std::string name = "fuzz_actor_" + std::to_string(getpid()) + ".txt";
    FILE* f = fopen(name.c_str(), "wb");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    QuietActor b;
    try {
        b.ParseSkriptFile(name.c_str());
    } catch (const char*) {
    }
    run(b);
    remove(name.c_str());
    return 0;
}
