// Shared set-up of the picture layer tests (tests/display_env.h) with a
// layer class that deletes by message during the factory's pass.
#pragma once
#include <cstring>

#include "file/qxfile.h"
#include "tests/display_env.h"

namespace picture {

using namespace testenv;

// A layer that deletes by message while the factory's pass runs.
struct Deleter : CLayer {
    const char* on_action = nullptr;
    const char* on_draw = nullptr;
    int ParseMsg(const char*) override { return 1; }
    void Action(float dt) override {
        CActor::Action(dt);
        if (on_action) CRoot::HighPriMsg(on_action);
    }
    void Draw(int) override {
        if (on_draw) CRoot::HighPriMsg(on_draw);
    }
};

struct Factory : CLayerFactory {
    CLayer* CreateAddLayer(const char* cls) override {
        if (strcmp(cls, "deleter") == 0) return new Deleter;
        return CLayerFactory::CreateAddLayer(cls);
    }
};

struct State : CRoot {
    Factory factory;
    int Message(const char* msg) override { return factory.Message(msg); }
    CActor* FindActor(const char* name) override { return factory.IsActor(name); }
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
    CRoot* CreateStateByName(const char*) override { return new State; }
};

class PictureTest : public testenv::DisplayTest<Root, State> {
protected:
    int base_gfx = 0;  // buffers in use before the test (the system font)

    void SetUp() override {
        OpenDisplay();
        if (HasFatalFailure()) return;
        base_gfx = qxgfx_GetNumGfx();
        EnterState();
    }
    void TearDown() override { CloseDisplay(); }

    static void fill(int id, uint32_t c) { qxgfx_ClearGfx(id, c, nullptr); }
    static void plot(int id, int x, int y, uint32_t c) {
        _RECT r{x, y, x + 1, y + 1};
        qxgfx_ClearGfx(id, c, &r);
    }
};

}  // namespace picture
