// korvalin-check: runs the game's state scripts from an archive, headless, and
// reports what the engine would otherwise swallow: unknown keys, unreadable
// values, missing files, failed loads, script syntax errors. The trace channel
// (which the game discards) is caught with a sink; the file-not-found reports
// (which the game writes to its log) are read back from a log of our own.
//
// It plays the game's course through the scripts: start-up, choose, every
// level with its LinesDone section until the scripts leave for choose, then
// exit. The playfields are stand-ins that check their keys instead of playing:
// the checker must not depend on chance or on input.
//
// With --state, it runs only the scripts it is given instead, each in a fresh
// state of the given name (the variables and timed events cleared before),
// for a few seconds of frames: the way to check one screen or one snippet.
//
// Usage: korvalin-check [-v] [--shots <folder>] [--state <name> <script>]... <archive>
//   -v: the whole trace on stderr; --shots: a PNG of every screen it passes;
//   --state: <script> is a path inside the archive ("/gp2x-data/x/test.cfg"),
//   run in a state called <name> ("startup" and "exit" take their keys)
// Exit status: 0 clean, 1 reports, 2 could not run.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "util/getvalue.h"

namespace {

bool verbose = false;
std::string shots;                 // folder for screenshots (--shots), empty: none
std::string where;                 // the script part now running, for reports
std::vector<std::string> reports;  // what the checker found

void report(const std::string& text) {
    std::string one = where + ": " + text;
    for (char& c : one)
        if (c == '\n') c = ' ';
    while (!one.empty() && one.back() == ' ') one.pop_back();
    for (const std::string& r : reports)
        if (r == one) return;  // the same fault seen again (a level played twice, a reload)
    reports.push_back(one);
}

// Trace texts that tell of a fault in the data. The engine's trace also says
// what it loaded and cut ("loaded, id=", "Tilemap extracted"); those are not
// reports.
bool is_fault(const char* text) {
    static const char* words[] = {"rror",    "not found", "nvalid",  "issing", "arning",
                                  "failed",  "cannot",    "unknown", "Unknown", "Exception",
                                  "too long", "too deep", "no argument", "not storable"};
    for (const char* w : words)
        if (strstr(text, w)) return true;
    return false;
}

void trace_sink(const char* fmt, va_list args) {
    char buf[2048];
    vsnprintf(buf, sizeof buf, fmt, args);
    if (verbose) fprintf(stderr, "trace: %s\n", buf);
    if (is_fault(buf)) report(buf);
}

// ------------------------------------------------------------ playfields

// Stands in for the playfield layers "game" and "choose": takes their keys,
// loads the block pictures, and remembers what the checks at the end need.
struct PlayfieldCheck : CLayer {
    bool game;  // "game" (a level) or "choose" (the title screen)
    int rows = 0;
    int blocks = 0;
    bool has_lines = false;
    std::set<std::string> missing_at_creation;
    std::vector<int> gfx;

    explicit PlayfieldCheck(bool is_game) : game(is_game) {
        // The game layer looks its special-cell layers up once, when it is made.
        if (game)
            for (const char* n : {"water", "fall", "fall_welle"})
                if (!CActor::gl_root || !static_cast<CRoot*>(CActor::gl_root)->FindActor(n)) missing_at_creation.insert(n);
    }
    ~PlayfieldCheck() override {
        for (int id : gfx) qxgfx_ReleaseGfx(id);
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
            if (sscanf(msg, ".block%d", &n) != 1 || n < 1 || n > 8 || !g) {
                report(std::string("block key wants .block<1..8>.gfx=<file>: ") + msg);
            } else if (!GetValue_STR(g, buf, 255)) {
                report(std::string("block picture name cannot be read: ") + msg);
            } else {
                int id = qxgfx_LoadGfx(buf, 0);
                if (id <= 0)
                    report(std::string("block picture does not load: ") + buf);
                else {
                    gfx.push_back(id);
                    if (qxgfx_GetGfxWidth(id) != 32 || qxgfx_GetGfxHeight(id) != 32)
                        report(std::string("block picture is not 32 x 32: ") + buf);
                }
                blocks |= 1 << n;
            }
        } else if (strstr(msg, ".paralax_factor")) {
            if (!GetValue_FLOAT(msg, f)) report(std::string("value cannot be read: ") + msg);
        } else if (game && strstr(msg, ".move_speed")) {
            if (!GetValue_FLOAT(msg, f) || f <= 0) report(std::string("speed must be a positive number: ") + msg);
        } else if (game && strstr(msg, ".lines")) {
            if (!GetValue_INT(msg, n) || n < 1) report(std::string("line target must be 1 or more: ") + msg);
            has_lines = true;
        } else if (game && strstr(msg, ".shadow")) {
            bool on;
            if (!GetValue_BOOL(msg, on)) report(std::string("shadow wants true or false: ") + msg);
        } else {
            report(std::string("the playfield has no such key: ") + msg);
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

std::string next_script;  // --state: the script the next state runs instead of its state.cfg

struct State : CRoot {
    std::string name;
    std::string script;
    bool ran_script = false;  // root.initstate later runs the state's own script
    Factory factory;
    explicit State(const char* n) : name(n), script(next_script) {}

    int Message(const char* msg) override {
        std::string prefix = name + ".";
        if ((name == "startup" || name == "exit") && strncmp(msg, prefix.c_str(), prefix.size()) == 0) {
            std::string key = prefix + "displaytime";
            float f;
            if (!strstr(msg, key.c_str()))
                report(std::string("the state has no such key: ") + msg);
            else if (!GetValue_FLOAT(msg, f))
                report(std::string("display time cannot be read: ") + msg);
            return 1;
        }
        // Reached only when neither the root nor a global object took the
        // text: the layers are its last chance, and the game drops it silently,
        // as it drops a key for a layer name that no layer has.
        if (strncmp(msg, "layer.", 6) == 0 && strncmp(msg + 6, "create", 6) != 0 &&
            strncmp(msg + 6, "delete", 6) != 0 && !addressed_layer(msg + 6))
            report(std::string("no layer takes the message: ") + msg);
        if (!factory.Message(msg)) report(std::string("no object takes the message: ") + msg);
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
        std::string name = n;
        if (varmgr.TranslateVar(n)) return 1;
        if (dynamic_cast<CLayerButton*>(factory.FindLayer(name.c_str()))) return 0;
        report("unknown variable %" + name + "% (write %% for a percent sign)");
        return 0;
    }
    CRoot* CreateStateByName(const char* n) override {
        static const char* known[] = {"startup", "choose", "levelinit", "exit"};
        for (const char* k : known)
            if (strcmp(n, k) == 0) return new State(n);
        report(std::string("request of an unknown state: ") + n);
        return nullptr;
    }
    void InitState(const char* n) override {
        qxfile_SetCurDir(qxfile_GetPath(1));
        if (!script.empty() && !ran_script) {
            ran_script = true;
            // Relative names in the script are found beside it.
            size_t slash = script.rfind('/');
            if (slash != std::string::npos) qxfile_SetCurDir(script.substr(0, slash + 1).c_str());
            Execute(script.c_str() + (slash == std::string::npos ? 0 : slash + 1), nullptr);
            return;
        }
        qxfile_SetCurDir("gp2x-data/");
        qxfile_SetCurDir(n);
        Execute("state.cfg", nullptr);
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
    }
}

// The screen as it stands, into the screenshot folder when one was given.
void shot(const std::string& name) {
    if (shots.empty()) return;
    std::string path = shots + "/" + name + ".png";
    if (qxgfx_WritePNG(0, path.c_str()) != 0) fprintf(stderr, "korvalin-check: cannot write %s\n", path.c_str());
}

void enter(Root& root, const char* state, const std::string& note = "") {
    where = std::string("gp2x-data/") + state + "/state.cfg" + note;
    take_requests();
    root.SetNewState(state);
    root.GetStateObject();
}

bool file_has(const char* path, const char* text) {
    int size = 0;
    char* data = qxfile_LoadToMem(path, &size);
    if (!data) return false;
    bool found = strstr(data, text) != nullptr;
    free(data);
    return found;
}

// The file-not-found reports the engine wrote to our log since the last call.
void read_log_reports() {
    static long seen = 0;
    FILE* log = fopen(CDebug::m_filename, "r");
    if (!log) return;
    fseek(log, seen, SEEK_SET);
    char line[1024];
    std::string text;
    while (fgets(line, sizeof line, log)) text += line;
    seen = ftell(log);
    fclose(log);
    size_t at = 0;
    while ((at = text.find("file not found", at)) != std::string::npos) {
        size_t q1 = text.find('"', at), q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
        report("file not found: " + (q2 == std::string::npos ? std::string("?") : text.substr(q1 + 1, q2 - q1 - 1)));
        at += 14;
    }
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
    if (pf->rows != 20) report(std::string(kind) + " sends " + std::to_string(pf->rows) + " map rows, not 20");
    for (int b = 1; b <= 8; b++)
        if (!(pf->blocks & (1 << b))) report(std::string(kind) + " gives no picture to block " + std::to_string(b));
    for (const std::string& n : pf->missing_at_creation)
        report("layer \"" + n + "\" must exist before the playfield is created");
    if (game && !pf->has_lines) report("the level sets no line target (.lines)");
    if (game)
        check_layers(kind, {"explosion", "bkgnd", "paralax_left", "time", "linesleft", "water", "fall", "fall_welle"});
    else
        check_layers(kind, {"explosion", "bkgnd", "paralax_left", "score_z1", "score_z2", "score_z3", "score_z4",
                            "score_z5"});
}

int check_game(Root& root);
void check_scripts(Root& root, const std::vector<std::pair<std::string, std::string>>& scripts);

}  // namespace

int main(int argc, char** argv) {
    const char* archive = nullptr;
    std::vector<std::pair<std::string, std::string>> scripts;  // --state: (state name, script)
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-v") == 0)
            verbose = true;
        else if (strcmp(argv[i], "--shots") == 0 && i + 1 < argc)
            shots = argv[++i];
        else if (strcmp(argv[i], "--state") == 0 && i + 2 < argc) {
            scripts.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else
            archive = argv[i];
    }
    if (!archive) {
        fprintf(stderr, "usage: korvalin-check [-v] [--shots <folder>] [--state <name> <script>]... <archive>\n");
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

    where = "start";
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

    // Leave: the state, the archive, the libraries.
    delete CRoot::m_current_state;
    CRoot::m_current_state = nullptr;
    CActor::gl_root = nullptr;
    qxfile_current_stream = 0;
    qxfile_CloseStream(stream);

    // The file-not-found reports went to our log.
    where = "load";
    read_log_reports();

    for (const std::string& r : reports) fprintf(stderr, "%s\n", r.c_str());
    if (scripts.empty())
        printf("korvalin-check: %s: %d levels played, %zu report%s\n", archive, levels, reports.size(),
               reports.size() == 1 ? "" : "s");
    else
        printf("korvalin-check: %s: %zu script%s run, %zu report%s\n", archive, scripts.size(),
               scripts.size() == 1 ? "" : "s", reports.size(), reports.size() == 1 ? "" : "s");
    CDebug::SetTraceSink(nullptr);
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
    qxirq_Exit();
    return reports.empty() ? 0 : 1;
}

namespace {

// The game's course through its four states; the number of levels played.
int check_game(Root& root) {
    for (const char* s : {"startup", "choose", "levelinit", "exit"}) {
        std::string path = std::string("/gp2x-data/") + s + "/state.cfg";
        if (!file_has(path.c_str(), "")) {
            where = "archive";
            report("missing " + path);
        }
    }
    if (!file_has("/gp2x-data/levelinit/state.cfg", "@LinesDone")) {
        where = "gp2x-data/levelinit/state.cfg";
        report("no section LinesDone");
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
    // the scripts go back to choose (after the victory) or loop too long.
    int levels = 0;
    bool back_to_choose = false;
    for (int i = 0; i < 20 && !back_to_choose; i++) {
        enter(root, "levelinit", " (level " + std::to_string(i + 1) + ")");
        check_playfield(true);
        run_frames(0.5f);
        shot("level" + std::to_string(i + 1));
        run_frames(1.5f);
        levels++;
        std::string label = where + " LinesDone";
        where = label;
        current()->Execute("state.cfg", "LinesDone");
        std::vector<std::string> next;
        for (int k = 0; k < 600 && next.empty(); k++) {  // up to 12 seconds
            run_frames(0.02f);
            if (k == 50) shot("level" + std::to_string(i + 1) + "-done");
            next = take_requests();
        }
        if (next.empty()) {
            report("LinesDone requests no state within 12 seconds");
            break;
        }
        if (next.back() == "choose") back_to_choose = true;
        else if (next.back() != "levelinit") report("LinesDone requests \"" + next.back() + "\"");
    }
    where = "game";
    if (!back_to_choose) report("the levels never lead back to the title screen");
    for (const char* alias : {"move", "turn", "drop", "setblock", "destroyline", "gameover"})
        if (!waveplayer.FindWave(alias)) report(std::string("no wave-player alias \"") + alias + "\"");

    enter(root, "exit");
    run_frames(1.0f);
    shot("exit");
    run_frames(3.0f);
    return levels;
}

// --state: every script in a fresh state of its own, after the variables,
// timed events and waiting messages of the one before are cleared; its state
// requests are checked (an unknown name is reported), not followed.
void check_scripts(Root& root, const std::vector<std::pair<std::string, std::string>>& scripts) {
    static const char* known[] = {"startup", "choose", "levelinit", "exit"};
    for (const auto& s : scripts) {
        // Nothing of the script before reaches this one: no variable, no
        // timed event, no message still waiting for delivery.
        varmgr.Message("varmgr.clear");
        eventmgr.Message("eventmgr.clear");
        while (char* m = CRoot::m_msg_queue.GetFront()) free(m);
        next_script = s.second;
        std::string label = s.second + " (state " + s.first + ")";
        where = label;
        take_requests();
        root.SetNewState(s.first.c_str());
        root.GetStateObject();
        next_script.clear();
        if (!CRoot::m_current_state || current()->script != s.second) {
            report("the state cannot be made");
            continue;
        }
        for (int k = 0; k < 150; k++) {  // three seconds
            run_frames(0.02f);
            for (const std::string& n : take_requests()) {
                bool ok = false;
                for (const char* kn : known) ok = ok || n == kn;
                if (!ok) report("request of an unknown state: " + n);
            }
        }
        shot(s.second.substr(s.second.rfind('/') + 1));
        where = label;
        read_log_reports();
    }
}

}  // namespace
