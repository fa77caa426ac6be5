// A qemu TCG plugin that estimates the cycles an ARM920T (the handheld's
// processor, 200 MHz) spends on the guest program, per drawn frame and per
// function: the instrument of the ARM frame benchmark (run_bench.sh).
//
// The cycle model (qemu runs the ARM code; the plugin charges it):
//  - every instruction 1 cycle; + 1 for a data-processing instruction whose
//    shift amount is a register; MUL/MLA + 2, the long multiplies (UMULL,
//    SMULL, UMLAL, SMLAL) + 4; LDM/STM one cycle a register moved;
//  - a load-use interlock: the next instruction of the same block reads the
//    register a single load wrote: + 1 after a word load, + 2 after a byte
//    or halfword load;
//  - a taken branch + 2 (B, BL, BX, BLX, an instruction writing PC); a load
//    into PC (LDR pc, LDM with pc) + 2 more. A block's last branch counts as
//    taken when the next block run does not start right behind it;
//  - 16 KB instruction and 16 KB data caches, each 8 sets of 64 ways of
//    32-byte lines, round-robin replacement, virtually addressed as the
//    ARM920T's; the data cache is write-back and allocates on reads only: a
//    read miss costs 24 cycles (+ 8 when the line it replaces is dirty: the
//    cast-out), a store miss 2 (the write buffer takes it), a store hit marks
//    the line dirty. Instruction fetches are looked up once per 32-byte line a
//    block runs through (24 cycles a miss). Both threads share the caches.
// Not modelled: the condition of a conditional instruction (all are charged as
// executed), interlocks across blocks, the write buffer filling up, the TLBs.
//
// Where the program is, is told by the blocks that begin at known function
// entries (calls always start a block), all read from the program's symbol
// table by the caller (addresses in hexadecimal):
//   frame=<addr>   a frame ends when this function is entered (the flip)
//   state=<addr>:<name>   a frame belongs to the state whose Action ran last
//   switch=<addr>  a state switch begins here; it ends at the next state Action
//   phase=<addr>   each entry after a switch has ended starts the state's
//                  next phase (a script section run by the game while it plays)
//   audio=<addr>   the audio callback: one entry is one mixed block
//   lock=<addr>, unlock=<addr>   the audio lock taken and given back (the
//                  main thread's longest hold per frame is reported)
// Frames are the main thread's (the first vCPU); other threads (the audio
// thread) are counted apart. Options:
//   out=<file>     one line per frame: "<frame> <cycles> <state> <phase>
//                  <switch cycles> <instructions> <audio cycles> <audio blocks>
//                  <longest lock hold>"; frame 0 runs from the program's start
//                  to its first flip
//   syms=<file>    "nm" lines (address, type, name) of the program: with it,
//                  prof=<file> gets the cycles per function, most first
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

enum Kind { kNone, kFrame, kState, kSwitch, kPhase, kAudio, kLock, kUnlock };

// Costs of the model, in cycles.
const int kReadMiss = 24, kStoreMiss = 2, kCastOut = 8;
const int kBranchTaken = 2, kLoadPcTaken = 4;

struct Block {
    uint64_t vaddr = 0;
    uint64_t fallthrough = 0;  // the address right behind the block
    uint32_t insns = 0;
    uint32_t cycles = 0;       // the fixed part: instructions, shifts, multiplies, interlocks
    uint32_t taken = 0;        // the cost when its last branch is taken (0: it ends in none)
    std::vector<uint32_t> lines;  // the 32-byte instruction lines, in order
    uint64_t runs = 0;         // in the profile's frames
    uint64_t extra = 0;        // cache and branch cycles, in the profile's frames
    Kind kind = kNone;
    int state = -1;            // index into g.states for kState
};

// One of the two caches: 8 sets of 64 ways of 32-byte lines.
struct Cache {
    enum { kSets = 8, kWays = 64 };
    uint32_t tag[kSets][kWays];
    bool dirty[kSets][kWays];
    uint8_t victim[kSets];
    uint32_t last_line = ~0u;  // the line found last, to skip the search
    int last_way = 0;
    uint64_t read_misses = 0, store_misses = 0, cast_outs = 0;

    Cache() {
        memset(tag, 0xFF, sizeof tag);
        memset(dirty, 0, sizeof dirty);
        memset(victim, 0, sizeof victim);
    }
    // The cycles an access costs beyond its instruction.
    int access(uint64_t addr, bool store) {
        const uint32_t line = (uint32_t)(addr >> 5);
        const int set = line & (kSets - 1);
        int way = -1;
        if (line == last_line) {
            way = last_way;
        } else {
            for (int w = 0; w < kWays; ++w)
                if (tag[set][w] == line) {
                    way = w;
                    break;
                }
        }
        if (way >= 0) {
            last_line = line;
            last_way = way;
            if (store) dirty[set][way] = true;
            return 0;
        }
        if (store) {
            ++store_misses;
            return kStoreMiss;
        }
        ++read_misses;
        way = victim[set];
        victim[set] = (uint8_t)((way + 1) & (kWays - 1));
        int cost = kReadMiss;
        if (dirty[set][way]) {
            cost += kCastOut;
            ++cast_outs;
        }
        tag[set][way] = line;
        dirty[set][way] = false;
        last_line = line;
        last_way = way;
        return cost;
    }
};

struct Vcpu {
    uint64_t cycles = 0;
    uint64_t insns = 0;
    const Block* prev = nullptr;
};

struct Globals {
    std::mutex lock;  // translation can run on other threads than execution
    std::unordered_map<uint64_t, std::pair<Kind, int>> marks;
    std::vector<std::string> states;
    std::vector<Block*> blocks;
    std::string out_path, syms_path, prof_path;
    FILE* out = nullptr;
    Cache icache, dcache;
    Vcpu vcpu[64];  // [0]: the main thread

    uint64_t other_cycles = 0;  // of every other thread so far
    uint64_t frame_start = 0, frame_insns_start = 0, frame_other_start = 0;
    uint64_t audio_blocks = 0, frame_audio_start = 0;
    uint64_t lock_start = 0, lock_max = 0;
    int lock_depth = 0;
    long frame = 0;
    long prof_from = 0, prof_to = -1;  // frames in the profile (to < 0: all)
    int state = -1;
    int phase = 0;
    bool in_switch = false;
    bool switched = false;       // a switch ended since the last flip
    uint64_t switch_start = 0;
    uint64_t switch_cycles = 0;  // of the last switch that ended in this frame
};
Globals g;

bool in_profile() {
    const long frame = __atomic_load_n(&g.frame, __ATOMIC_RELAXED);
    return frame >= g.prof_from && (g.prof_to < 0 || frame <= g.prof_to);
}

uint64_t others() {
    uint64_t n = 0;
    for (int i = 1; i < 64; ++i) n += g.vcpu[i].cycles;
    return n;
}

void end_frame() {
    const Vcpu& m = g.vcpu[0];
    const uint64_t other = others();
    if (g.out)
        fprintf(g.out, "%ld %" PRIu64 " %s %d %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                g.frame, m.cycles - g.frame_start, g.state >= 0 ? g.states[g.state].c_str() : "-", g.phase,
                g.switched ? g.switch_cycles : (uint64_t)0, m.insns - g.frame_insns_start,
                other - g.frame_other_start, g.audio_blocks - g.frame_audio_start, g.lock_max);
    __atomic_store_n(&g.frame, g.frame + 1, __ATOMIC_RELAXED);
    g.frame_start = m.cycles;
    g.frame_insns_start = m.insns;
    g.frame_other_start = other;
    g.frame_audio_start = g.audio_blocks;
    g.lock_max = 0;
    g.switched = false;
}

void mark(const Block* b) {
    const uint64_t now = g.vcpu[0].cycles;
    switch (b->kind) {
    case kFrame:
        end_frame();
        break;
    case kState:
        if (g.in_switch) {
            g.in_switch = false;
            g.switched = true;
            g.switch_cycles = now - g.switch_start;
            g.phase = 0;
        }
        g.state = b->state;
        break;
    case kSwitch:
        if (!g.in_switch) {
            g.in_switch = true;
            g.switch_start = now;
        }
        break;
    case kPhase:
        if (!g.in_switch && g.state >= 0) ++g.phase;
        break;
    case kLock:
        if (g.lock_depth++ == 0) g.lock_start = now;
        break;
    case kUnlock:
        if (g.lock_depth > 0 && --g.lock_depth == 0) g.lock_max = std::max(g.lock_max, now - g.lock_start);
        break;
    default:
        break;
    }
}

void on_block(unsigned int vcpu, void* udata) {
    Block* b = (Block*)udata;
    Vcpu& v = g.vcpu[vcpu & 63];
    const bool prof = in_profile();
    // The previous block's last branch was taken when this block is not the
    // one behind it.
    if (v.prev && v.prev->taken && v.prev->fallthrough != b->vaddr) {
        v.cycles += v.prev->taken;
        if (prof) __atomic_add_fetch(&const_cast<Block*>(v.prev)->extra, v.prev->taken, __ATOMIC_RELAXED);
    }
    v.prev = b;
    if (b->kind == kAudio) __atomic_add_fetch(&g.audio_blocks, 1, __ATOMIC_RELAXED);
    // Marks are the main thread's; counted before the block's own cycles, so
    // that a block's cycles go to the frame in which it runs: the flip's own
    // first block belongs to the next frame.
    if (vcpu == 0 && b->kind != kNone) mark(b);
    uint64_t extra = 0;
    for (uint32_t line : b->lines) extra += g.icache.access((uint64_t)line << 5, false);
    v.cycles += b->cycles + extra;
    v.insns += b->insns;
    if (prof) {
        __atomic_add_fetch(&b->runs, 1, __ATOMIC_RELAXED);
        if (extra) __atomic_add_fetch(&b->extra, extra, __ATOMIC_RELAXED);
    }
}

void on_mem(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void* udata) {
    const int cost = g.dcache.access(vaddr, qemu_plugin_mem_is_store(info));
    if (!cost) return;
    g.vcpu[vcpu & 63].cycles += cost;
    if (in_profile()) __atomic_add_fetch(&((Block*)udata)->extra, (uint64_t)cost, __ATOMIC_RELAXED);
}

// The ARM instruction classes the model charges.
struct Insn {
    int cycles = 1;
    int load_rd = -1;    // a single load writes this register
    int load_cost = 0;   // its interlock: 1 word, 2 byte or halfword
    int taken = 0;       // the cost of a taken branch ending here
};

bool dp_register_shift(uint32_t i) {
    // Data processing, register operand shifted by a register (bit 4 set, bit 7
    // clear); the compare opcodes without S are other instructions (BX, CLZ...).
    return (i & 0x0E000090) == 0x00000010 && (i & 0x01900000) != 0x01000000;
}

bool is_data_processing(uint32_t i) {
    if ((i & 0x0C000000) != 0) return false;
    if ((i & 0x01900000) == 0x01000000) return false;               // misc (BX, MRS, CLZ...)
    if ((i & 0x02000000) == 0 && (i & 0x90) == 0x90) return false;  // multiplies, extra loads
    return true;
}

Insn classify(uint32_t i) {
    Insn r;
    const uint32_t cond = i >> 28;
    const int rd = (i >> 12) & 15;
    if (cond == 15) {  // unconditional space: BLX <label>, PLD
        if ((i & 0x0E000000) == 0x0A000000) r.taken = kBranchTaken;
        return r;
    }
    if ((i & 0x0FFFFFD0) == 0x012FFF10) {  // BX, BLX register
        r.taken = kBranchTaken;
        return r;
    }
    if ((i & 0x0FC000F0) == 0x00000090) {  // MUL, MLA
        r.cycles += 2;
        return r;
    }
    if ((i & 0x0F8000F0) == 0x00800090) {  // UMULL, UMLAL, SMULL, SMLAL
        r.cycles += 4;
        return r;
    }
    if ((i & 0x0E000090) == 0x00000090 && (i & 0x60) != 0) {  // halfword, signed byte, doubleword
        const bool load = (i & 0x00100000) != 0;
        if (load) {
            r.load_rd = rd;
            r.load_cost = 2;
        }
        return r;
    }
    if ((i & 0x0C000000) == 0x04000000) {  // LDR, STR, LDRB, STRB
        if (i & 0x00100000) {
            r.load_rd = rd;
            r.load_cost = (i & 0x00400000) ? 2 : 1;
            if (rd == 15) {
                r.taken = kLoadPcTaken;
                r.load_rd = -1;
            }
        }
        return r;
    }
    if ((i & 0x0E000000) == 0x08000000) {  // LDM, STM: a cycle a register
        const int n = __builtin_popcount(i & 0xFFFF);
        r.cycles = n > 1 ? n : 1;
        if ((i & 0x00100000) && (i & 0x8000)) r.taken = kLoadPcTaken;
        return r;
    }
    if ((i & 0x0E000000) == 0x0A000000) {  // B, BL
        r.taken = kBranchTaken;
        return r;
    }
    if (is_data_processing(i)) {
        if (dp_register_shift(i)) r.cycles += 1;
        const int op = (i >> 21) & 15;
        if (rd == 15 && (op < 8 || op > 11)) r.taken = kBranchTaken;  // writes PC
    }
    return r;
}

// Whether instruction i reads register n (as far as an interlock goes).
bool reads(uint32_t i, int n) {
    const int rn = (i >> 16) & 15, rd = (i >> 12) & 15, rs = (i >> 8) & 15, rm = i & 15;
    if (i >> 28 == 15) return false;
    if ((i & 0x0FFFFFD0) == 0x012FFF10) return rm == n;
    if ((i & 0x0F0000F0) == 0x00000090)  // multiplies, short and long
        return rm == n || rs == n || rd == n || rn == n;
    if ((i & 0x0E000090) == 0x00000090 && (i & 0x60) != 0) {  // halfword transfers
        if (rn == n) return true;
        if (!(i & 0x00400000) && rm == n) return true;
        return !(i & 0x00100000) && rd == n;
    }
    if ((i & 0x0C000000) == 0x04000000) {  // single transfers
        if (rn == n) return true;
        if ((i & 0x02000000) && rm == n) return true;
        return !(i & 0x00100000) && rd == n;
    }
    if ((i & 0x0E000000) == 0x08000000)  // block transfers
        return rn == n || (!(i & 0x00100000) && (i & (1u << n)));
    if (is_data_processing(i)) {
        const int op = (i >> 21) & 15;
        if (op != 13 && op != 15 && rn == n) return true;  // MOV and MVN take no Rn
        if (i & 0x02000000) return false;                   // immediate operand
        return rm == n || ((i & 0x10) && rs == n);
    }
    return false;
}

void on_translate(qemu_plugin_id_t, struct qemu_plugin_tb* tb) {
    Block* b = new Block;
    b->vaddr = qemu_plugin_tb_vaddr(tb);
    const size_t n = qemu_plugin_tb_n_insns(tb);
    b->insns = (uint32_t)n;
    bool thumb = false;
    for (size_t k = 0; k < n; ++k)
        if (qemu_plugin_insn_size(qemu_plugin_tb_get_insn(tb, k)) != 4) thumb = true;
    Insn before;
    for (size_t k = 0; k < n; ++k) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, k);
        const uint64_t a = qemu_plugin_insn_vaddr(insn);
        const size_t size = qemu_plugin_insn_size(insn);
        const uint32_t line = (uint32_t)(a >> 5);
        if (b->lines.empty() || b->lines.back() != line) b->lines.push_back(line);
        b->fallthrough = a + size;
        qemu_plugin_register_vcpu_mem_cb(insn, on_mem, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, b);
        if (thumb) {  // Thumb code: one cycle an instruction, nothing more
            b->cycles += 1;
            continue;
        }
        uint32_t word = 0;
        memcpy(&word, qemu_plugin_insn_data(insn), 4);
        const Insn c = classify(word);
        b->cycles += c.cycles;
        if (k > 0 && before.load_rd >= 0 && reads(word, before.load_rd)) b->cycles += before.load_cost;
        b->taken = c.taken;  // only the last instruction's counts
        before = c;
    }
    if (thumb) b->taken = kBranchTaken;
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
    std::map<std::string, std::pair<uint64_t, uint64_t>> per;  // cycles, instructions
    uint64_t total = 0;
    for (const Block* b : g.blocks) {
        const uint64_t n = b->runs * b->cycles + b->extra;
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
        auto& p = per[name];
        p.first += n;
        p.second += b->runs * b->insns;
    }
    std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> rows;
    for (auto& p : per) rows.push_back({p.second, p.first});
    std::sort(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.first.first > y.first.first; });
    FILE* f = fopen(g.prof_path.c_str(), "w");
    if (!f) return;
    fprintf(f, "# cycles  share  instructions  function (total %" PRIu64 " cycles; data cache: %" PRIu64
               " read misses, %" PRIu64 " store misses, %" PRIu64 " cast-outs; instruction cache: %" PRIu64
               " misses; whole run)\n",
            total, g.dcache.read_misses, g.dcache.store_misses, g.dcache.cast_outs, g.icache.read_misses);
    for (auto& r : rows)
        fprintf(f, "%14" PRIu64 " %5.1f%% %14" PRIu64 "  %s\n", r.first.first,
                total ? 100.0 * r.first.first / total : 0.0, r.first.second, r.second.c_str());
    fclose(f);
}

void on_exit(qemu_plugin_id_t, void*) {
    end_frame();  // the cycles after the last flip, up to the exit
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
        else if (key == "audio") ok = parse_mark(v, kAudio);
        else if (key == "lock") ok = parse_mark(v, kLock);
        else if (key == "unlock") ok = parse_mark(v, kUnlock);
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
