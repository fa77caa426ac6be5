#include "game/zq58_root.h"

#include <cstring>

#include "file/qxfile.h"
#include "game/layerchoose.h"
#include "game/layergame.h"
#include "game/zq58_states.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxosmain.h"
#include "util/getvalue.h"

// Built before main in this order and destroyed in reverse order at exit.
CGamevars CRoot_ZQ58::m_gamevars;
CMusikPlayer CRoot_ZQ58::m_musikplayer;
CWavePlayer CRoot_ZQ58::m_waveplayer;
CBackground CRoot_ZQ58::m_background;
CFps CRoot_ZQ58::m_fps;
CMousePointer CRoot_ZQ58::m_mouse;
CEventMgr CRoot_ZQ58::m_eventmgr;
CVarMgr CRoot_ZQ58::m_varmgr;

static const char* SETTINGS_FILE = "zq58.cfg";
static const int KEY_F1 = 160;  // START on the handheld

CLayer* CZQ58Factory::CreateAddLayer(const char* className) {
    if (CLayer* l = CLayerFactory::CreateAddLayer(className)) return l;
    if (strcmp(className, "game") == 0) return new CLayerGame;
    if (strcmp(className, "choose") == 0) return new CLayerChoose;
    CDebug::__nil__("CZQ58Factory::CreateAddLayer()\nError: unknown class %s", className);
    return nullptr;
}

// Every state runs this too, so the settings file is read again at each state
// switch (when it exists, its values replace those in memory).
CRoot_ZQ58::CRoot_ZQ58() {
    qxfile_SetCurDir(qxfile_GetPath(qxfile_PATH_BASE));
    m_gamevars.LoadVars(SETTINGS_FILE);
}

int CRoot_ZQ58::InitPlayfield() {
    // Read for its side effect: the setting is created with 32 and so saved in
    // zq58.cfg; its value does not change the display.
    m_gamevars.GetVarI("Displaydepth", 32);
    // Scripts keep values such as the best score with varmgr.STORE.
    m_varmgr.SetPersistent(&m_gamevars, SETTINGS_FILE);
    // Twice on purpose: a refused mode gets exactly one more try with the same
    // values before the start gives up. The German trace text is the game's own.
    if (qxgfx_SetDisplayMode(320, 240, 16, false, 0) != 0 && qxgfx_SetDisplayMode(320, 240, 16, false, 0) != 0) {
        CDebug::__nil__("Fehler bei SetDisplayMode");
        return 66;
    }
    AddGlobalObject(&m_background);
    AddGlobalObject(&m_fps);
    AddGlobalObject(&m_mouse);
    AddGlobalObject(&m_eventmgr);
    AddGlobalObject(&m_varmgr);
    AddGlobalObject(&m_waveplayer);
    AddGlobalObject(&m_musikplayer);
    SetNewState("startup");
    return 0;
}

CRoot* CRoot_ZQ58::CreateStateByName(const char* name) {
    if (strcmp(name, "startup") == 0) return new CState_Startup;
    if (strcmp(name, "choose") == 0) return new CState_Choose;
    if (strcmp(name, "levelinit") == 0) return new CState_levelinit;
    if (strcmp(name, "exit") == 0) return new CState_Exit;
    CDebug::__nil__("CRoot_ZQ58::CreateStateByName()\nError: unknown state %s", name);
    return nullptr;
}

CActor* CRoot_ZQ58::FindActor(const char* name) { return m_factory.FindLayer(name); }

void CRoot_ZQ58::InitState(const char* name) {
    zq58_EnterStateFolder(name);
    Execute(zq58_state_script, nullptr);
}

bool CRoot_ZQ58::KnowsState(const char* name) { return zq58_IsStateName(name); }

int CRoot_ZQ58::TranslateVar(char* name) { return m_varmgr.TranslateVar(name); }

// A layer that covers the display hides the background: it is left out;
// where the first layer paints a part of it, the background is drawn only
// around that part (a backdrop scrolled partly off the screen).
void CRoot_ZQ58::draw_background(int dest) {
    if (m_factory.CoveringLayer(dest)) return;
    _RECT painted;
    if (m_factory.FirstPaintedArea(dest, painted))
        m_background.DrawAround(dest, painted);
    else
        m_background.Draw(dest);
}

void CRoot_ZQ58::draw_fps(int dest) {
    if (m_fps.m_visible) m_fps.Draw(dest);
}

// ---------------------------------------------------------------- states

// "<prefix>displaytime=<seconds or INFINITE>" sets the display time; every
// other "<prefix>" text is swallowed; the rest goes to the layers.
static int display_state_message(const char* msg, const char* prefix, const char* key, float& time,
                                  CLayerFactory& factory) {
    if (strncmp(msg, prefix, strlen(prefix)) != 0) return factory.Message(msg);
    if (strstr(msg, key)) GetValue_FLOAT(msg, time);
    return 1;
}

void CState_Startup::Action(float dt) {
    m_displaytime -= dt;
    if (m_displaytime < 0 || (qxinput_MouseBtn1 & 1)) SetNewState("choose");
    CRoot::Action(dt);
    m_factory.Action(dt);
    Draw(0);
    qxgfx_FlipScreen(0);
}

void CState_Startup::Draw(int dest) {
    draw_background(dest);
    m_factory.Draw(dest);
    draw_fps(dest);
    m_mouse.Draw(dest);
}

int CState_Startup::Message(const char* msg) {
    return display_state_message(msg, "startup.", "startup.displaytime", m_displaytime, m_factory);
}

void CState_Choose::Action(float dt) {
    CRoot::Action(dt);
    m_factory.Action(dt);
    if (qxinput_Keys[KEY_F1]) SetNewState("levelinit");
    Draw(0);
    qxgfx_FlipScreen(0);
}

void CState_Choose::Draw(int dest) {
    draw_background(dest);
    m_factory.Draw(dest);
    draw_fps(dest);
    m_mouse.Draw(dest);
}

int CState_Choose::Message(const char* msg) { return m_factory.Message(msg); }

void CState_levelinit::InitState(const char* name) {
    CRoot_ZQ58::InitState(name);
    for (int i = 0; i < m_factory.m_layers.Count(); i++)
        if (dynamic_cast<CLayerGame*>(m_factory.m_layers[i])) return;
    CVarItem* level = m_varmgr.FindVariable("LEVEL");
    const char* fmt = "level %s could not be loaded (no playfield): back to the title screen";
    CDebug::__nil__(fmt, level ? level->m_text : "?");
    CDebug::WriteLn(fmt, level ? level->m_text : "?");
    m_varmgr.Message("varmgr.LEVELFAILED=1");
    SetNewState("choose");
}

void CState_levelinit::Action(float dt) {
    CRoot::Action(dt);
    m_factory.Action(dt);
    Draw(0);
    qxgfx_FlipScreen(0);
}

void CState_levelinit::Draw(int dest) {
    DrawGlobals(dest, m_factory.CoveringLayer(dest) != nullptr);
    m_factory.Draw(dest);
    draw_fps(dest);
    m_mouse.Draw(dest);
}

int CState_levelinit::Message(const char* msg) { return m_factory.Message(msg); }

void CState_Exit::Action(float dt) {
    CRoot::Action(dt);
    m_displaytime -= dt;
    if (m_displaytime < 0) osmain_EndGame();
    m_factory.Action(dt);
    Draw(0);
    qxgfx_FlipScreen(0);
}

void CState_Exit::Draw(int dest) {
    DrawGlobals(dest, m_factory.CoveringLayer(dest) != nullptr);
    m_factory.Draw(dest);
}

int CState_Exit::Message(const char* msg) {
    return display_state_message(msg, "exit.", "exit.displaytime", m_displaytime, m_factory);
}
