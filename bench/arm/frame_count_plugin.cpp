// A qemu TCG plugin that counts the guest's ARM instructions per drawn frame
// and per function: the instrument of the ARM frame benchmark (run_bench.sh).
//
// Counting: every translated block gets an execution callback that adds its
// instruction count to the running total and to the block's own counter. No
// guest register or memory is read: where the program is, is told by the
// blocks that begin at known function entries (calls always start a block):
//   frame=<addr>   a frame ends when this function is entered (the flip)
//   state=<addr>:<name>   a frame belongs to the state whose Action ran last
//   switch=<addr>  a state switch begins here; it ends at the next state Action
//   phase=<addr>   each entry after a switch has ended starts the state's
//                  next phase (a script section run by the game while it plays)
// Only the main thread is counted in frames. Addresses are hexadecimal, read from the program's symbol table by the
// caller. Options:
//   out=<file>     one line per frame: "<frame> <instructions> <state> <phase>
//                  <switch instructions>"; frame 0 runs from the program's
//                  start to its first flip
//   syms=<file>    "nm" lines (address, type, name) of the program: with it,
//                  prof=<file> gets the instructions per function, most first
//   from=<n>, to=<n>   the profile counts frames n ... n only (default: all)
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include "qemu-plugin.h"
}

extern "C" {
QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;
}

namespace {

enum Kind { kNone, kFrame, kState, kSwitch, kPhase };

struct Block {
    uint64_t vaddr;
    uint64_t insns;
    uint64_t runs = 0;
    Kind kind = kNone;
    int state = -1;  // index into g.states for kState
};

struct Globals {
    std::mutex lock;  // translation can run on other threads than execution
    std::unordered_map<uint64_t, std::pair<Kind, int>> marks;
    std::vector<std::string> states;
    std::vector<Block*> blocks;
    std::string out_path, syms_path, prof_path;
    FILE* out = nullptr;

    uint64_t total = 0;
    uint64_t frame_start = 0;
    long frame = 0;
    long prof_from = 0, prof_to = -1;  // frames in the profile (to < 0: all)
    int state = -1;
    int phase = 0;
    bool in_switch = false;
    bool switched = false;       // a switch ended since the last flip
    uint64_t switch_start = 0;
    uint64_t switch_insns = 0;   // of the last switch that ended in this frame
};
Globals g;

void end_frame() {
    if (g.out)
        fprintf(g.out, "%ld %" PRIu64 " %s %d %" PRIu64 "\n", g.frame, g.total - g.frame_start,
                g.state >= 0 ? g.states[g.state].c_str() : "-", g.phase,
                g.switched ? g.switch_insns : (uint64_t)0);
    __atomic_store_n(&g.frame, g.frame + 1, __ATOMIC_RELAXED);
    g.frame_start = g.total;
    g.switched = false;
}

void on_block(unsigned int vcpu, void* udata) {
    Block* b = (Block*)udata;
    const long frame = __atomic_load_n(&g.frame, __ATOMIC_RELAXED);
    if (frame >= g.prof_from && (g.prof_to < 0 || frame <= g.prof_to))
        __atomic_add_fetch(&b->runs, 1, __ATOMIC_RELAXED);
    // Frames are the main thread's (the first vCPU). Other threads (the audio
    // thread) run at the pace of the host's clock, not of the replay: they
    // count in the profile only.
    if (vcpu != 0) return;
    switch (b->kind) {
    case kFrame:
        end_frame();
        break;
    case kState:
        if (g.in_switch) {
            g.in_switch = false;
            g.switched = true;
            g.switch_insns = g.total - g.switch_start;
            g.phase = 0;
        }
        g.state = b->state;
        break;
    case kSwitch:
        if (!g.in_switch) {
            g.in_switch = true;
            g.switch_start = g.total;
        }
        break;
    case kPhase:
        if (!g.in_switch && g.state >= 0) ++g.phase;
        break;
    default:
        break;
    }
    // Counted after the marks, so a block's instructions go to the frame in
    // which they run: the flip's own first block belongs to the next frame.
    g.total += b->insns;
}

void on_translate(qemu_plugin_id_t, struct qemu_plugin_tb* tb) {
    Block* b = new Block;
    b->vaddr = qemu_plugin_tb_vaddr(tb);
    b->insns = qemu_plugin_tb_n_insns(tb);
    {
        std::lock_guard<std::mutex> hold(g.lock);
        auto m = g.marks.find(b->vaddr);
        if (m != g.marks.end()) {
            b->kind = m->second.first;
            b->state = m->second.second;
        }
        g.blocks.push_back(b);  // a block translated again gets a second record
    }
    qemu_plugin_register_vcpu_tb_exec_cb(tb, on_block, QEMU_PLUGIN_CB_NO_REGS, b);
}

struct Sym {
    uint64_t addr;
    std::string name;
};

std::vector<Sym> read_symbols(const std::string& path) {
    std::vector<Sym> syms;
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return syms;
    char line[4096];
    while (fgets(line, sizeof line, f)) {
        char* end = nullptr;
        const uint64_t a = strtoull(line, &end, 16);
        if (end == line || *end != ' ' || !end[1] || end[2] != ' ') continue;
        const char type = end[1];
        if (type != 'T' && type != 't' && type != 'W' && type != 'w') continue;
        std::string name(end + 3);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        // ARM mapping symbols ($a, $d, $t) mark code and data, not functions.
        if (name.empty() || name[0] == '$') continue;
        syms.push_back({a & ~(uint64_t)1, name});
    }
    fclose(f);
    std::sort(syms.begin(), syms.end(), [](const Sym& x, const Sym& y) { return x.addr < y.addr; });
    return syms;
}

void write_profile() {
    if (g.prof_path.empty()) return;
    const std::vector<Sym> syms = read_symbols(g.syms_path);
    std::map<std::string, uint64_t> per;
    uint64_t total = 0;
    for (const Block* b : g.blocks) {
        const uint64_t n = b->runs * b->insns;
        if (!n) continue;
        total += n;
        auto it = std::upper_bound(syms.begin(), syms.end(), b->vaddr,
                                   [](uint64_t a, const Sym& s) { return a < s.addr; });
        // Blocks below the first symbol or in code without symbols (the
        // dynamic loader's and libraries' stripped parts) are shown by page.
        std::string name;
        if (it == syms.begin() || b->vaddr - (it - 1)->addr > 0x100000) {
            char t[40];
            snprintf(t, sizeof t, "[code at 0x%" PRIx64 "]", b->vaddr & ~(uint64_t)0xFFFFF);
            name = t;
        } else {
            name = (it - 1)->name;
        }
        per[name] += n;
    }
    std::vector<std::pair<uint64_t, std::string>> rows;
    for (auto& p : per) rows.push_back({p.second, p.first});
    std::sort(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.first > y.first; });
    FILE* f = fopen(g.prof_path.c_str(), "w");
    if (!f) return;
    fprintf(f, "# instructions  share  function (total %" PRIu64 ")\n", total);
    for (auto& r : rows)
        fprintf(f, "%14" PRIu64 " %5.1f%%  %s\n", r.first, total ? 100.0 * r.first / total : 0.0,
                r.second.c_str());
    fclose(f);
}

void on_exit(qemu_plugin_id_t, void*) {
    end_frame();  // the instructions after the last flip, up to the exit
    if (g.out) fclose(g.out);
    g.out = nullptr;
    write_profile();
}

bool parse_mark(const char* v, Kind kind) {
    char* end = nullptr;
    const uint64_t a = strtoull(v, &end, 16);
    if (end == v) return false;
    int state = -1;
    if (kind == kState) {
        if (*end != ':' || !end[1]) return false;
        g.states.push_back(end + 1);
        state = (int)g.states.size() - 1;
    } else if (*end) {
        return false;
    }
    g.marks[a & ~(uint64_t)1] = {kind, state};
    return true;
}

bool parse_frame(const char* v, long& out) {
    char* end = nullptr;
    const long n = strtol(v, &end, 10);
    if (end == v || *end || n < 0) return false;
    out = n;
    return true;
}

}  // namespace

extern "C" QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*,
                                                      int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        const char* eq = strchr(a, '=');
        if (!eq) {
            fprintf(stderr, "frame_count_plugin: option without a value: %s\n", a);
            return -1;
        }
        const std::string key(a, eq - a);
        const char* v = eq + 1;
        bool ok = true;
        if (key == "frame") ok = parse_mark(v, kFrame);
        else if (key == "state") ok = parse_mark(v, kState);
        else if (key == "switch") ok = parse_mark(v, kSwitch);
        else if (key == "phase") ok = parse_mark(v, kPhase);
        else if (key == "out") g.out_path = v;
        else if (key == "syms") g.syms_path = v;
        else if (key == "prof") g.prof_path = v;
        else if (key == "from") ok = parse_frame(v, g.prof_from);
        else if (key == "to") ok = parse_frame(v, g.prof_to);
        else ok = false;
        if (!ok) {
            fprintf(stderr, "frame_count_plugin: bad option %s\n", a);
            return -1;
        }
    }
    if (!g.out_path.empty() && !(g.out = fopen(g.out_path.c_str(), "w"))) {
        fprintf(stderr, "frame_count_plugin: cannot write %s\n", g.out_path.c_str());
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_exit, nullptr);
    return 0;
}
