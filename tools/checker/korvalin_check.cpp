// korvalin-check: runs the game's state scripts from an archive, headless, and
// reports like a compiler what the engine would otherwise swallow: every
// fault as "<file>:<line>: <message>", the file inside the archive and the
// script line that caused it (for a message sent later, such as a timed event
// or a key binding, the line that defined it), in file order, then a summary.
// The engine tells of its faults through its fault sink (kind, file, line,
// text); this tool adds the rules of the game's data (the layers a screen
// needs, the playfield's keys) and checks the messages that are stored to be
// sent later (an unknown state, file, label or layer in them) even when the
// run never sends them.
//
// It plays the game's course through the scripts: start-up, choose, every
// level with its LinesDone section until the scripts leave for choose, then
// exit. The playfields are stand-ins that check their keys instead of playing:
// the checker must not depend on chance or on input.
//
// With --state, it runs only the scripts it is given instead, each in a fresh
// state of the given name (the variables and timed events cleared before),
// for a few seconds of frames: the way to check one screen or one snippet. A
// script in a state's folder (a level file) runs inside that state's own
// state.cfg, as the game runs it: where state.cfg runs a file of its folder
// through a variable (root.execute level%LEVEL%.cfg), the variable is set so
// that it runs the given script; otherwise the script runs after state.cfg.
//
// Usage: korvalin-check [-v] [--strict] [--shots <folder>] [--state <name> <script>]... <archive>
//   -v: the whole trace on stderr; --strict: warnings fail the check too;
//   --shots: a PNG of every screen it passes; --state: <script> is a path
//   inside the archive ("/gp2x-data/x/test.cfg"), run in a state called
//   <name> ("startup" and "exit" take their keys)
// Exit status: 0 clean, 1 errors (or warnings with --strict), 2 could not run.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "frm/qxfrm_background.h"
#include "frm/qxfrm_button.h"
#include "frm/qxfrm_eventmgr.h"
#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_mousepointer.h"
#include "frm/qxfrm_musikplayer.h"
#include "frm/qxfrm_root.h"
#include "frm/qxfrm_varmgr.h"
#include "frm/qxfrm_waveplayer.h"
#include "game/zq58_states.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "sys/qxirq.h"
#include "util/getvalue.h"

namespace {

bool verbose = false;
std::string shots;  // folder for screenshots (--shots), empty: none

// ------------------------------------------------------------ reports

struct Found {
    std::string file;  // inside the archive, without the leading '/'
    int line;          // 0: about the file as a whole
    bool warning;
    std::string text;
    qxfault_eKIND kind;
};
std::vector<Found> found;
// The file a report without a script line is about: the script of the part
// being checked (or the archive).
std::string part_file;
int missing_scripts = 0;  // script files not found so far (a level that is not there)

std::string one_line(const char* text) {
    std::string one;
    for (const char* p = text; *p; p++) {
        char c = *p == '\n' || *p == '\t' ? ' ' : *p;
        if (c == ' ' && (one.empty() || one.back() == ' ')) continue;
        one += c;
    }
    while (!one.empty() && one.back() == ' ') one.pop_back();
    return one;
}

void add_found(qxfault_sORIGIN where, qxfault_eKIND kind, bool warning, const char* text) {
    Found f{where.file ? where.file : part_file, where.file ? where.line : 0, warning, one_line(text), kind};
    if (kind == qxfault_NO_SCRIPT) missing_scripts++;
    for (const Found& r : found)
        if (r.file == f.file && r.line == f.line && r.text == f.text) return;  // seen again (a level played twice)
    found.push_back(f);
}

void fault_sink(const qxfault_sFAULT* f) { add_found(f->where, f->kind, f->warning, f->text); }

// A report of this tool, at the script line now running (or the part's file).
void report(const std::string& text) { qxfault_Report(qxfault_CHECK, "%s", text.c_str()); }

void trace_sink(const char* fmt, va_list args) {
    if (!verbose) return;
    char buf[2048];
    vsnprintf(buf, sizeof buf, fmt, args);
    fprintf(stderr, "trace: %s\n", buf);
}

// Prints the reports grouped by file (in the order the files were met) and by
// line; the numbers of errors and warnings.
void print_reports(int& errors, int& warnings) {
    std::map<std::string, int> rank;
    for (const Found& f : found) rank.emplace(f.file, (int)rank.size());
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Found &x = found[a], &y = found[b];
        if (rank[x.file] != rank[y.file]) return rank[x.file] < rank[y.file];
        return (x.line ? x.line : INT_MAX) < (y.line ? y.line : INT_MAX);
    });
    errors = warnings = 0;
    for (size_t i : order) {
        const Found& f = found[i];
        std::string at = f.line ? f.file + ":" + std::to_string(f.line) : f.file;
        printf("%s: %s%s\n", at.c_str(), f.warning ? "warning: " : "", f.text.c_str());
        (f.warning ? warnings : errors)++;
    }
}

// ------------------------------------------------------------ playfields

// Stands in for the playfield layers "game" and "choose": takes their keys,
// loads the block pictures, and remembers what the checks at the end need.
struct PlayfieldCheck : CLayer {
    bool game;  // "game" (a level) or "choose" (the title screen)
    qxfault_sORIGIN made;  // the script line that created it
    int rows = 0;
    int blocks = 0;
    bool has_lines = false;
    std::set<std::string> missing_at_creation;
    std::vector<int> gfx;

    explicit PlayfieldCheck(bool is_game) : game(is_game), made(qxfault_origin) {
        // The game layer looks its special-cell layers up once, when it is made.
        if (game)
            for (const char* n : {"water", "fall", "fall_welle"})
                if (!CActor::gl_root || !static_cast<CRoot*>(CActor::gl_root)->FindActor(n)) missing_at_creation.insert(n);
    }
    ~PlayfieldCheck() override {
        for (int id : gfx) qxgfx_ReleaseGfx(id);
    }

    static void range(const char* msg, const char* what) {
        qxfault_Report(qxfault_RANGE, "%s: %s", what, msg);
    }

    int ParseMsg(const char* msg) override {
        char buf[256];
        float f;
        int n;
        if (strstr(msg, ".map")) {
            if (!GetValue_STR(msg, buf, 255)) {
                report(std::string("map row cannot be read: ") + msg);
            } else if (strlen(buf) != 10) {
                report(std::string("map row is not 10 cells (quote rows with blanks): ") + msg);
            } else {
                for (const char* p = buf; *p; p++)
                    if (!strchr(" OXYTLMPZoxytlmpz#*~", *p))
                        report(std::string("map cell '") + *p + "' is drawn by nothing: " + msg);
                if (game && strchr(buf, ' ') == nullptr) report(std::string("map row is full already: ") + msg);
            }
            rows++;
        } else if (strstr(msg, ".block")) {
            const char* g = strstr(msg, ".gfx=");
            if (sscanf(msg, ".block%d", &n) != 1 || !g) {
                report(std::string("block key wants .block<1..8>.gfx=<file>: ") + msg);
            } else if (n < 1 || n > 8) {
                range(msg, "blocks are numbered 1 to 8");
            } else if (!GetValue_STR(g, buf, 255)) {
                report(std::string("block picture name cannot be read: ") + msg);
            } else {
                int id = qxgfx_LoadGfx(buf, 0);  // a missing or broken picture is reported by the loader
                if (id > 0) {
                    gfx.push_back(id);
                    if (qxgfx_GetGfxWidth(id) != 32 || qxgfx_GetGfxHeight(id) != 32)
                        report(std::string("block picture is not 32 x 32: ") + buf);
                }
                blocks |= 1 << n;
            }
        } else if (strstr(msg, ".paralax_factor")) {
            if (!GetValue_FLOAT(msg, f)) report(std::string("value cannot be read: ") + msg);
        } else if (game && strstr(msg, ".move_speed")) {
            if (!GetValue_FLOAT(msg, f)) report(std::string("value cannot be read: ") + msg);
            else if (f <= 0) range(msg, "the speed must be above 0");
        } else if (game && strstr(msg, ".lines")) {
            if (!GetValue_INT(msg, n)) report(std::string("value cannot be read: ") + msg);
            else if (n < 1) range(msg, "the line target must be 1 or more");
            has_lines = true;
        } else if (game && strstr(msg, ".endless")) {
            bool b;
            if (!GetValue_BOOL(msg, b)) report(std::string("value cannot be read: ") + msg);
            if (b) has_lines = true;  // endless play has no line target
        } else if (game && strstr(msg, ".speedup")) {
            const char* v = strchr(msg, '=');
            if (!v || sscanf(v + 1, "%d:%f", &n, &f) != 2 || n < 1 || f <= 0)
                report(std::string("speedup wants <lines>:<pixels/s>, both above 0: ") + msg);
        } else if (game && strstr(msg, ".speedmax")) {
            if (!GetValue_FLOAT(msg, f) || f < 0) report(std::string("speed must be 0 or more: ") + msg);
        } else if (!game && strstr(msg, ".startrow")) {
            if (!GetValue_INT(msg, n) || n < 0 || n > 19) report(std::string("start row must be 0 to 19: ") + msg);
        } else if (!game && strstr(msg, ".floor")) {
            if (!GetValue_INT(msg, n)) report(std::string("value cannot be read: ") + msg);
        } else if (game && strstr(msg, ".shadow")) {
            bool on;
            if (!GetValue_BOOL(msg, on)) report(std::string("shadow wants true or false: ") + msg);
        } else {
            qxfault_Report(qxfault_UNKNOWN, "the playfield has no such key: %s", msg);
        }
        return 1;
    }
};

struct Factory : CLayerFactory {
    CLayer* CreateAddLayer(const char* cls) override {
        CLayer* l = CLayerFactory::CreateAddLayer(cls);
        if (l) return l;
        if (strcmp(cls, "game") == 0) return new PlayfieldCheck(true);
        if (strcmp(cls, "choose") == 0) return new PlayfieldCheck(false);
        return nullptr;
    }
};

// ------------------------------------------------------------ root and states

CBackground background;
CMousePointer mouse;
CEventMgr eventmgr;
CVarMgr varmgr;
// The scripts' persistent settings, kept in memory only: a check writes no file.
CGamevars settings;
CWavePlayer waveplayer;
CMusikPlayer musikplayer;

// --state: the script the next state runs instead of its state.cfg, and
// whether it runs inside the state's own state.cfg.
std::string next_script;
bool next_inside = false;
bool next_aimed = false;  // state.cfg runs the given script itself (a variable names it)

// The messages stored to be sent later in the state now checked, with the
// lines that defined them, and the names of the layers the state has had.
std::vector<std::pair<std::string, qxfault_sORIGIN>> deferred;
std::set<std::string> layers_seen;

void deferred_sink(const char* msg, qxfault_sORIGIN where) { deferred.emplace_back(msg, where); }

// The argument of a "root." state command: the quoted text, or the rest after
// the command word (as the root reads it).
std::string command_argument(const std::string& msg) {
    size_t sp = msg.find_first_of(" \t");
    if (sp == std::string::npos) return "";
    size_t a = msg.find_first_not_of(" \t", sp);
    if (a == std::string::npos) return "";
    if (msg[a] == '"') {
        size_t q = msg.find('"', a + 1);
        return msg.substr(a + 1, q == std::string::npos ? std::string::npos : q - a - 1);
    }
    return msg.substr(a);
}

struct State : CRoot {
    std::string name;
    std::string script;
    bool inside = false;      // the script runs inside the state's state.cfg
    bool aimed = false;       // and state.cfg runs it
    bool ran_script = false;  // root.initstate later runs the state's own script
    Factory factory;
    explicit State(const char* n) : name(n), script(next_script), inside(next_inside), aimed(next_aimed) {}

    int Message(const char* msg) override {
        std::string prefix = name + ".";
        if ((name == "startup" || name == "exit") && strncmp(msg, prefix.c_str(), prefix.size()) == 0) {
            std::string key = prefix + "displaytime";
            float f;
            if (!strstr(msg, key.c_str()))
                qxfault_Report(qxfault_UNKNOWN, "the state has no such key: %s", msg);
            else if (!GetValue_FLOAT(msg, f))
                qxfault_Report(qxfault_VALUE, "display time cannot be read: %s", msg);
            else if (f < 0)
                qxfault_Report(qxfault_RANGE, "display time below 0: %s", msg);
            return 1;
        }
        // Reached only when neither the root nor a global object took the
        // text: the layers are its last chance, and the game drops it silently,
        // as it drops a key for a layer name that no layer has.
        if (strncmp(msg, "layer.", 6) == 0 && strncmp(msg + 6, "create", 6) != 0 &&
            strncmp(msg + 6, "delete", 6) != 0 && !addressed_layer(msg + 6))
            qxfault_Report(qxfault_UNKNOWN, "no layer takes the message: %s", msg);
        if (!factory.Message(msg)) qxfault_Report(qxfault_UNKNOWN, "no object takes the message: %s", msg);
        return 1;
    }
    bool addressed_layer(const char* text) {
        for (int i = 0; i < factory.m_layers.Count(); i++)
            if (factory.m_layers[i] && factory.m_layers[i]->ExtractMessage(text)) return true;
        return false;
    }
    CActor* FindActor(const char* n) override { return factory.FindLayer(n); }
    // A name that no variable has leaves the rest of the line unsubstituted.
    // A button asks for the variable of its own name, which it makes when
    // there is none: that question is no fault.
    int TranslateVar(char* n) override {
        std::string var = n;
        if (varmgr.TranslateVar(n)) return 1;
        if (dynamic_cast<CLayerButton*>(factory.FindLayer(var.c_str()))) return 0;
        qxfault_Report(qxfault_UNKNOWN, "unknown variable %%%s%% (write %%%% for a percent sign)", var.c_str());
        return 0;
    }
    bool KnowsState(const char* n) override { return zq58_IsStateName(n); }
    CRoot* CreateStateByName(const char* n) override {
        // An unknown name was reported where it was requested.
        return zq58_IsStateName(n) ? new State(n) : nullptr;
    }
    void InitState(const char* n) override {
        if (!script.empty() && !ran_script) {
            ran_script = true;
            if (inside) {
                zq58_EnterStateFolder(n);
                Execute(zq58_state_script, nullptr);
                if (!aimed) run_given();
                return;
            }
            run_given();
            return;
        }
        zq58_EnterStateFolder(n);
        Execute(zq58_state_script, nullptr);
    }
    void run_given() {
        // Relative names in the script are found beside it.
        qxfile_SetCurDir(qxfile_GetPath(qxfile_PATH_BASE));
        size_t slash = script.rfind('/');
        if (slash != std::string::npos) qxfile_SetCurDir(script.substr(0, slash + 1).c_str());
        Execute(script.c_str() + (slash == std::string::npos ? 0 : slash + 1), nullptr);
    }
    void Action(float dt) override {
        CRoot::Action(dt);
        factory.Action(dt);
    }
    void Draw(int dest) override {
        CRoot::Draw(dest);
        factory.Draw(dest);
    }
};

struct Root : CRoot {
    CRoot* CreateStateByName(const char* n) override { return new State(n); }
};

State* current() { return static_cast<State*>(CRoot::m_current_state); }

void note_layers() {
    if (!CRoot::m_current_state) return;
    CLayerFactory& f = current()->factory;
    for (int i = 0; i < f.m_layers.Count(); i++)
        if (f.m_layers[i]) layers_seen.insert(f.m_layers[i]->m_name);
}

bool layer_seen(const std::string& name) {
    if (layers_seen.count(name)) return true;
    if (!name.empty() && name.back() == '*') {
        std::string prefix = name.substr(0, name.size() - 1);
        for (const std::string& n : layers_seen)
            if (n.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// The file a "root.execute" runs, and whether it has the label, as the
// root would find them now.
void check_execute(const std::string& msg) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = msg.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t e = msg.find_first_of(" \t", at);
        words.push_back(msg.substr(at, e == std::string::npos ? std::string::npos : e - at));
        at = e;
    }
    if (words.size() < 2 || words[1].find('%') != std::string::npos) return;  // a variable: known only when sent
    int size = 0;
    char* text = qxfile_LoadToMem(words[1].c_str(), &size);
    if (!text) {
        qxfault_Report(qxfault_MISSING, "file not found: %s", qxfile_GetFullPath(words[1].c_str()));
        return;
    }
    if (words.size() >= 3 && !strstr(text, ("@" + words[2]).c_str())) {
        const char* path = qxfile_GetRelBasePath(words[1].c_str());
        while (*path == '/') path++;
        qxfault_Report(qxfault_UNKNOWN, "no label @%s in %s", words[2].c_str(), path);
    }
    free(text);
}

// Checks the messages the state stored to be sent later, at the lines that
// defined them: the states, files and labels they name, and their addressee.
void check_deferred() {
    note_layers();
    std::vector<std::pair<std::string, qxfault_sORIGIN>> list;
    list.swap(deferred);
    for (const auto& d : list) {
        qxfault_CKeepOrigin keep(d.second);
        const std::string& msg = d.first;
        if (msg.compare(0, 5, "root.") == 0) {
            std::string cmd = msg.substr(5);
            if (cmd.find("alias") != std::string::npos || cmd.find("openurl") != std::string::npos) continue;
            if (cmd.find("newstate") != std::string::npos || cmd.find("initstate") != std::string::npos) {
                std::string arg = command_argument(msg);
                if (!arg.empty() && arg.find('%') == std::string::npos && !zq58_IsStateName(arg.c_str()))
                    qxfault_Report(qxfault_UNKNOWN, "unknown state \"%s\"", arg.c_str());
            } else if (cmd.find("execute") != std::string::npos) {
                check_execute(cmd);
            }
        } else if (msg.compare(0, 6, "layer.") == 0) {
            std::string rest = msg.substr(6);
            size_t e = rest.find_first_of(". \t{=");
            std::string layer = rest.substr(0, e);
            if (layer != "create" && layer != "delete" && layer.find('%') == std::string::npos && !layer_seen(layer))
                qxfault_Report(qxfault_UNKNOWN, "no layer takes the message: %s", msg.c_str());
        } else {
            static const char* objects[] = {"eventmgr", "varmgr.", "waveplayer.", "musikplayer.", "mouse.",
                                            "background", "startup.", "exit."};
            bool known = false;
            for (const char* o : objects) known = known || msg.compare(0, strlen(o), o) == 0;
            size_t e = msg.find_first_of(" \t{.");
            if (!known && e != std::string::npos && msg[e] != '.' && layer_seen(msg.substr(0, e))) known = true;
            if (!known && msg.find('%') == std::string::npos)
                qxfault_Report(qxfault_UNKNOWN, "no object takes the message: %s", msg.c_str());
        }
    }
}

// The names requested since the last call (most recent last), emptied.
std::vector<std::string> take_requests() {
    std::vector<std::string> out;
    while (CRoot::m_state_next.Count() > 0) {
        char* s = CRoot::m_state_next.GetBack();
        out.insert(out.begin(), s);
        free(s);
    }
    return out;
}

void run_frames(float seconds) {
    const float dt = 0.02f;
    for (float t = 0; t < seconds; t += dt) {
        current()->Action(dt);
        current()->Draw(0);
        qxsound_Update(dt);
        note_layers();
    }
}

// The screen as it stands, into the screenshot folder when one was given.
void shot(const std::string& name) {
    if (shots.empty()) return;
    std::string path = shots + "/" + name + ".png";
    if (qxgfx_WritePNG(0, path.c_str()) != 0) fprintf(stderr, "korvalin-check: cannot write %s\n", path.c_str());
}

void enter(Root& root, const char* state) {
    if (CRoot::m_current_state) check_deferred();
    deferred.clear();
    layers_seen.clear();
    part_file = std::string("gp2x-data/") + state + "/" + zq58_state_script;
    take_requests();
    root.SetNewState(state);
    root.GetStateObject();
    note_layers();
}

bool file_has(const char* path, const char* text) {
    int size = 0;
    char* data = qxfile_LoadToMem(path, &size);
    if (!data) return false;
    bool found_text = strstr(data, text) != nullptr;
    free(data);
    return found_text;
}

void check_layers(const char* what, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (!current()->factory.FindLayer(n)) report(std::string(what) + " needs a layer named \"" + n + "\"");
}

void check_playfield(bool game) {
    PlayfieldCheck* pf = nullptr;
    for (int i = 0; i < current()->factory.m_layers.Count(); i++) {
        PlayfieldCheck* p = dynamic_cast<PlayfieldCheck*>(current()->factory.m_layers[i]);
        if (p && p->game == game) pf = p;
    }
    const char* kind = game ? "the level" : "the title screen";
    if (!pf) {
        report(std::string(kind) + " creates no playfield layer (class \"" + (game ? "game" : "choose") + "\")");
        return;
    }
    qxfault_CKeepOrigin keep(pf->made);
    if (pf->rows != 20) report(std::string(kind) + " sends " + std::to_string(pf->rows) + " map rows, not 20");
    for (int b = 1; b <= 8; b++)
        if (!(pf->blocks & (1 << b))) report(std::string(kind) + " gives no picture to block " + std::to_string(b));
    for (const std::string& n : pf->missing_at_creation)
        report("layer \"" + n + "\" must exist before the playfield is created");
    if (game && !pf->has_lines) report("the level sets no line target (.lines) and is not endless");
    qxfault_origin = {nullptr, 0};
    if (game)
        check_layers(kind, {"explosion", "bkgnd", "paralax_left", "time", "linesleft", "water", "fall", "fall_welle"});
    else
        // The digit sprites score_z1 ... score_z5 are optional: the
        // demonstration's score is always 0.
        check_layers(kind, {"explosion", "bkgnd", "paralax_left"});
}

int check_game(Root& root);
void check_scripts(Root& root, const std::vector<std::pair<std::string, std::string>>& scripts);

}  // namespace

int main(int argc, char** argv) {
    const char* archive = nullptr;
    bool strict = false;
    std::vector<std::pair<std::string, std::string>> scripts;  // --state: (state name, script)
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-v") == 0)
            verbose = true;
        else if (strcmp(argv[i], "--strict") == 0)
            strict = true;
        else if (strcmp(argv[i], "--shots") == 0 && i + 1 < argc)
            shots = argv[++i];
        else if (strcmp(argv[i], "--state") == 0 && i + 2 < argc) {
            scripts.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else
            archive = argv[i];
    }
    if (!archive) {
        fprintf(stderr,
                "usage: korvalin-check [-v] [--strict] [--shots <folder>] [--state <name> <script>]... <archive>\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char cwd[1024];
    if (!getcwd(cwd, sizeof cwd)) return 2;
    if (!shots.empty() && shots[0] != '/') shots = std::string(cwd) + "/" + shots;
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s/korvalin-check.log", cwd);
    remove(CDebug::m_filename);
    // The engine names files relative to the working directory: the archive is
    // opened from its own folder.
    std::string folder = archive, base = archive;
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos) {
        base = folder.substr(slash + 1);
        folder = slash == 0 ? "/" : folder.substr(0, slash);
        if (chdir(folder.c_str()) != 0) {
            fprintf(stderr, "korvalin-check: cannot enter %s\n", folder.c_str());
            return 2;
        }
    }
    CDebug::SetTraceSink(trace_sink);
    qxfault_SetSink(fault_sink, deferred_sink);

    part_file = archive;
    qxirq_Init(nullptr);
    qxgfx_Init(nullptr);
    qxsound_Init(nullptr);
    qxinput_Init(nullptr);
    if (qxgfx_SetDisplayMode(320, 240, 16, false, 0) != 0) {
        fprintf(stderr, "korvalin-check: no display\n");
        return 2;
    }
    int stream = qxfile_OpenStream(qxfile_STREAM_ZIPFILE, base.c_str());
    if (stream <= 0) {
        fprintf(stderr, "korvalin-check: cannot open %s\n", archive);
        return 2;
    }
    CDecoderModule* decoder = new CDecoderModule();
    decoder->SetMagic(qxfile_archive_key);
    qxfile_PushModule(stream, decoder, STREAM_PUSH_BASE);
    qxfile_current_stream = stream;

    varmgr.SetPersistent(&settings, nullptr);
    for (CActor* g : std::initializer_list<CActor*>{&background, &mouse, &eventmgr, &varmgr, &waveplayer,
                                                     &musikplayer})
        CRoot::AddGlobalObject(g);
    Root root;

    int levels = 0;
    if (scripts.empty())
        levels = check_game(root);
    else
        check_scripts(root, scripts);
    if (CRoot::m_current_state) check_deferred();

    // Leave: the state, the archive, the libraries.
    delete CRoot::m_current_state;
    CRoot::m_current_state = nullptr;
    CActor::gl_root = nullptr;
    qxfile_current_stream = 0;
    qxfile_CloseStream(stream);

    int errors = 0, warnings = 0;
    print_reports(errors, warnings);
    std::string counts = std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                         std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    if (scripts.empty())
        printf("korvalin-check: %s: %d level%s played, %s\n", archive, levels, levels == 1 ? "" : "s",
               counts.c_str());
    else
        printf("korvalin-check: %s: %zu script%s run, %s\n", archive, scripts.size(), scripts.size() == 1 ? "" : "s",
               counts.c_str());
    fflush(stdout);
    qxfault_SetSink(nullptr, nullptr);
    CDebug::SetTraceSink(nullptr);
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
    qxirq_Exit();
    return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}

namespace {

// The game's course through its states; the number of levels played.
int check_game(Root& root) {
    // part_file names the archive here: the state scripts it lacks.
    for (const char* const* s = zq58_state_names; *s; s++) {
        std::string path = std::string("/gp2x-data/") + *s + "/" + zq58_state_script;
        if (!file_has(path.c_str(), "")) report("missing " + path);
    }
    if (!file_has("/gp2x-data/levelinit/state.cfg", "@LinesDone")) {
        part_file = "gp2x-data/levelinit/state.cfg";
        report("no section @LinesDone (the playfield runs it when a level is won)");
    }

    // start-up: the splash, leaving by itself (the state's display time).
    enter(root, "startup");
    run_frames(2.0f);
    shot("startup");
    run_frames(4.0f);

    // choose: the title screen with its demonstration well.
    enter(root, "choose");
    check_playfield(false);
    run_frames(3.0f);
    shot("choose");

    // The levels: each is played to its target by running LinesDone, until
    // the scripts go back to choose (after the victory), request a state the
    // game does not have (reported where they do), or loop too long. A level
    // whose scripts are not there is no level: the course ends at it.
    int levels = 0;
    bool back_to_choose = false, stopped = false;
    for (int i = 0; i < 20 && !back_to_choose && !stopped; i++) {
        int missing_before = missing_scripts;
        enter(root, "levelinit");
        if (missing_scripts > missing_before) {
            stopped = true;
            break;
        }
        check_playfield(true);
        run_frames(0.5f);
        shot("level" + std::to_string(i + 1));
        run_frames(1.5f);
        levels++;
        // What the level requested while it ran: the game drops an unknown
        // name (reported where it was requested).
        take_requests();
        current()->Execute("state.cfg", "LinesDone");
        std::vector<std::string> next;
        bool unknown = false;  // LinesDone led to a state the game does not have
        for (int k = 0; k < 600 && next.empty(); k++) {  // up to 12 seconds
            run_frames(0.02f);
            if (k == 50) shot("level" + std::to_string(i + 1) + "-done");
            for (const std::string& n : take_requests()) {
                if (zq58_IsStateName(n.c_str()))
                    next.push_back(n);
                else
                    unknown = true;
            }
        }
        if (next.empty()) {
            if (!unknown) report("LinesDone requests no state within 12 seconds");
            stopped = true;
        } else if (next.back() == "choose") {
            back_to_choose = true;
        } else if (next.back() != "levelinit") {
            report("LinesDone requests \"" + next.back() + "\"");
            stopped = true;
        }
    }
    // The endless level after the last one, when the archive has it: its
    // playfield and its section SpeedUp.
    std::string endless = "/gp2x-data/levelinit/level" + std::to_string(levels + 1) + ".cfg";
    if (back_to_choose && file_has(endless.c_str(), "")) {
        varmgr.Message(("varmgr.LEVEL=" + std::to_string(levels + 1)).c_str());
        enter(root, "levelinit");
        check_playfield(true);
        current()->Execute("state.cfg", "SpeedUp");
        run_frames(0.5f);
        shot("endless");
        run_frames(2.5f);  // past the level's timed events
        take_requests();
    }
    part_file = "gp2x-data/levelinit/state.cfg";
    if (!back_to_choose && !stopped) report("the levels never lead back to the title screen");
    for (const char* alias : {"move", "turn", "drop", "setblock", "destroyline", "gameover"})
        if (!waveplayer.FindWave(alias)) report(std::string("no wave-player alias \"") + alias + "\" (the playfield plays it)");

    enter(root, "exit");
    run_frames(1.0f);
    shot("exit");
    run_frames(3.0f);
    return levels;
}

// The variable that makes a line "root.execute <pattern>" of the state's
// script run the given file: "level%LEVEL%.cfg" and "level9.cfg" give LEVEL=9.
bool aim_state_script(const char* state, const std::string& script) {
    std::string folder = std::string("/gp2x-data/") + state + "/";
    std::string file = script.substr(script.rfind('/') + 1);
    int size = 0;
    char* text = qxfile_LoadToMem((folder + zq58_state_script).c_str(), &size);
    if (!text) return false;
    bool aimed = false;
    for (const char* p = text; (p = strstr(p, "root.execute")) != nullptr; p += 12) {
        char pattern[256];
        if (sscanf(p + 12, " %255s", pattern) != 1) continue;
        const char* open = strchr(pattern, '%');
        const char* close = open ? strchr(open + 1, '%') : nullptr;
        if (!close) continue;
        std::string head(pattern, (size_t)(open - pattern)), tail(close + 1), var(open + 1, (size_t)(close - open - 1));
        if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
            file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::string value = file.substr(head.size(), file.size() - head.size() - tail.size());
        varmgr.Message(("varmgr." + var + "=" + value).c_str());
        aimed = true;
        break;
    }
    free(text);
    return aimed;
}

// --state: every script in a fresh state of its own, after the variables,
// timed events and waiting messages of the one before are cleared; its state
// requests are checked (an unknown name is reported), not followed.
void check_scripts(Root& root, const std::vector<std::pair<std::string, std::string>>& scripts) {
    for (const auto& s : scripts) {
        if (CRoot::m_current_state) check_deferred();
        deferred.clear();
        layers_seen.clear();
        // Nothing of the script before reaches this one: no variable, no
        // timed event, no message still waiting for delivery.
        varmgr.Message("varmgr.clear");
        eventmgr.Message("eventmgr.clear");
        CRoot::DropQueuedMessages();
        std::string path = s.second;
        while (!path.empty() && path[0] == '/') path.erase(0, 1);
        part_file = path;
        const char* home = zq58_StateOfScript(s.second.c_str());
        next_script = s.second;
        next_inside = home && s.first == home && s.second.substr(s.second.rfind('/') + 1) != zq58_state_script;
        if (next_inside) {
            // As in the game, the states before it have run their scripts:
            // the variables and sounds they set are there.
            for (const char* const* n = zq58_state_names; *n && strcmp(*n, home) != 0; n++) {
                bool inside = next_inside;
                next_inside = false;
                std::string given = next_script;
                next_script.clear();
                enter(root, *n);
                next_script = given;
                next_inside = inside;
            }
            if (CRoot::m_current_state) check_deferred();
            deferred.clear();
            layers_seen.clear();
            eventmgr.Message("eventmgr.clear");
            CRoot::DropQueuedMessages();
            part_file = path;
            next_aimed = aim_state_script(home, s.second);
        }
        take_requests();
        root.SetNewState(s.first.c_str());
        root.GetStateObject();
        next_script.clear();
        next_inside = false;
        next_aimed = false;
        if (!CRoot::m_current_state || current()->script != s.second) {
            report("the state \"" + s.first + "\" cannot be made");
            continue;
        }
        note_layers();
        if (current()->inside) {
            // A level file: the playfield it makes is checked as the game's course does.
            bool has_playfield = false;
            for (int i = 0; i < current()->factory.m_layers.Count(); i++)
                has_playfield = has_playfield || dynamic_cast<PlayfieldCheck*>(current()->factory.m_layers[i]);
            if (has_playfield) check_playfield(s.first != "choose");
        }
        for (int k = 0; k < 150; k++) {  // three seconds
            run_frames(0.02f);
            take_requests();  // an unknown name was reported where it was requested
        }
        shot(s.second.substr(s.second.rfind('/') + 1));
    }
}

}  // namespace
