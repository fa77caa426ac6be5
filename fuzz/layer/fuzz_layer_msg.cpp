// Feeds arbitrary message lines to the picture layers (image, sprite, load
// bar, surface) through a layer factory, and to the screen background, with
// frames of action and drawing in between, reads through the load bar's hook,
// and sprite clones. After each input every picture reference must have been
// given back and no hook may be left on the stream.
//
// Input lines:
//   "!<c>"  a frame: posted messages delivered, layers and background act
//           (dt = (c % 8) * 0.05 s) and draw into the back buffer
//   "#<c>"  one fixture file read through the current stream (c picks it)
//   "%"     a clone of the sprite "spr" acts, draws and is deleted
//   "^<a><b>" layer a gets layer b as its parent (a chain when b has one)
//   "-<a>"  layer a is deleted; "+<a>" it is made again (a and b pick one of
//           the scene's layers by their byte)
//   "layer." ... to the factory; anything else to the background
// "/" and "\" are turned into "_", so names stay inside the working folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "frm/qxfrm_background.h"
#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_layersprite.h"
#include "frm/qxfrm_root.h"
#include "gfx/qxgfx.h"
#include "sys/qxdebug.h"
#include "tests/lib/display.h"

namespace {

CBackground* background = nullptr;

struct FuzzState : CRoot {
    CLayerFactory factory;
    int Message(const char* msg) override { return factory.Message(msg); }
    CActor* FindActor(const char* name) override { return factory.IsActor(name); }
};

struct FuzzRoot : CRoot {
    CRoot* CreateStateByName(const char*) override { return new FuzzState; }
};

const char* const fixtures[] = {"fz_a.png", "fz_strip.png", "fz_wide.png"};
int base_gfx = 0;

// The fixtures are striped pictures with a magenta top-left pixel, written by
// the engine's own PNG writer.
void write_fixture(const char* name, int w, int h, uint32_t a, uint32_t b) {
    int id = qxgfx_CreateGfx(w, h, nullptr);
    if (!id) return;
    for (int y = 0; y < h; y++) {
        _RECT r{0, y, w, y + 1};
        qxgfx_ClearGfx(id, (y / 4) % 2 ? a : b, &r);
    }
    _RECT px{0, 0, 1, 1};
    qxgfx_ClearGfx(id, 0xFF00FF, &px);
    qxgfx_WritePNG(id, name);
    qxgfx_ReleaseGfx(id);
}

void init_once() {
    static bool done = false;
    if (done) return;
    done = true;
    // Reports of missing pictures are frequent here; a log that cannot be
    // opened drops them before the write and the sync that follows it.
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "/nonexistent/qx_fuzz_layer.log");
    // A small display: the same code paths as the game's 320 x 240, at a
    // fraction of the pixels per run.
    if (qxtest::open_headless_display(80, 60) != 0) abort();
    write_fixture(fixtures[0], 8, 8, 0xFF0000, 0x00FF00);
    write_fixture(fixtures[1], 8, 32, 0x0000FF, 0xFFFFFF);
    write_fixture(fixtures[2], 64, 4, 0xFFFF00, 0x000000);
    base_gfx = qxgfx_GetNumGfx();
    background = new CBackground;
}

void deliver_posted(FuzzState* st) {
    // Posted texts go to the layers and the background only (no root
    // commands: those load and run other files).
    int budget = 256;
    while (char* m = CRoot::m_msg_queue.GetFront()) {
        if (budget-- > 0) {
            st->factory.Message(m);
            background->Message(m);
        }
        free(m);
    }
}

void frame(FuzzState* st, float dt) {
    deliver_posted(st);
    st->factory.Action(dt);
    background->Action(dt);
    background->Draw(0);
    st->factory.Draw(0);
}

// The scene's layers and how each is made, for "^", "-" and "+".
struct SceneLayer {
    const char* name;
    const char* create;
    const char* gfx;
};
const SceneLayer layers[] = {
    {"img", "layer.create img class=image z=0", "layer.img.gfx=fz_a.png"},
    {"spr", "layer.create spr class=sprite z=1", "layer.spr {gfx=fz_strip.png;frame_cnt=4}"},
    {"bar", "layer.create bar class=loadbar z=2", "layer.bar.gfx=fz_wide.png"},
    {"srf", "layer.create srf class=surface z=-1", "layer.srf.xysize=20:20"},
};
const int LAYERS = (int)(sizeof layers / sizeof layers[0]);
const SceneLayer& pick(const std::string& line, size_t at) {
    return layers[line.size() > at ? (unsigned char)line[at] % LAYERS : 0];
}

// After the layers above, made visible: a chain, the surface under the sprite
// under the image.
const char* const scene_rest[] = {
    "layer.*.visible=true",
    "layer.spr.setparent=img",
    "layer.srf.setparent=spr",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_once();
    CStreamModule* top = qxfile_GetStream(0)->Top();
    qxfile_current_stream = 0;

    FuzzRoot root;
    root.SetNewState("s");
    FuzzState* st = static_cast<FuzzState*>(root.GetStateObject());
    for (const SceneLayer& l : layers) st->factory.Message(l.create);
    for (const SceneLayer& l : layers) st->factory.Message(l.gfx);
    for (const char* m : scene_rest) st->factory.Message(m);

    std::string all((const char*)data, size);
    for (char& c : all)
        if (c == '/' || c == '\\') c = '_';
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        std::string line = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? all.size() : nl + 1;
        if (line.empty()) continue;
        switch (line[0]) {
        case '!':
            frame(st, line.size() > 1 ? (float)((unsigned char)line[1] % 8) * 0.05f : 0.05f);
            break;
        case '#': {
            const char* f = fixtures[line.size() > 1 ? (unsigned char)line[1] % 3 : 0];
            free(qxfile_LoadToMem(f, nullptr));
            break;
        }
        case '%':
            if (CLayerSprite* s = dynamic_cast<CLayerSprite*>(st->factory.FindLayer("spr"))) {
                CLayerSprite* c = s->CreateClone();
                c->Action(0.1f);
                c->Draw(0);
                delete c;
            }
            break;
        case '^': {
            std::string m = std::string("layer.") + pick(line, 1).name + ".setparent=" + pick(line, 2).name;
            st->factory.Message(m.c_str());
            break;
        }
        case '-':
            st->factory.Message((std::string("layer.delete ") + pick(line, 1).name).c_str());
            break;
        case '+': {
            const SceneLayer& l = pick(line, 1);
            if (st->factory.FindLayer(l.name)) break;
            st->factory.Message(l.create);
            st->factory.Message(l.gfx);
            st->factory.Message((std::string("layer.") + l.name + ".visible=true").c_str());
            break;
        }
        default:
            if (line.compare(0, 6, "layer.") == 0)
                st->factory.Message(line.c_str());
            else
                background->Message(line.c_str());
        }
    }
    frame(st, 0.05f);

    delete CRoot::m_current_state;
    CRoot::ResetClassState();
    CActor::gl_root = nullptr;
    // A fresh background per input, so the count below covers its pictures.
    delete background;
    background = new CBackground;
    qxgfx_SetVirtualDisplay(80, 60);

    if (qxgfx_GetNumGfx() != base_gfx) {
        fprintf(stderr, "picture references leaked: %d buffers in use, %d expected\n", qxgfx_GetNumGfx(),
                base_gfx);
        abort();
    }
    if (qxfile_GetStream(0)->Top() != top) {
        fprintf(stderr, "read hook left on the stream\n");
        abort();
    }
    return 0;
}
