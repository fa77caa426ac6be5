// The game's root and its four states. CRoot_ZQ58 owns the game's global
// objects (variables, events, pointer, frame counter, background, players,
// persistent settings), sets up the display, creates the states by name and
// runs each state's script "state.cfg" from its folder under "gp2x-data/".
// Every state is itself a CRoot_ZQ58 with its own layer factory, so the
// layers of a screen live and die with its state.
#pragma once

#include "frm/qxfrm_background.h"
#include "frm/qxfrm_eventmgr.h"
#include "frm/qxfrm_fps.h"
#include "frm/qxfrm_gamevars.h"
#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_mousepointer.h"
#include "frm/qxfrm_musikplayer.h"
#include "frm/qxfrm_root.h"
#include "frm/qxfrm_varmgr.h"
#include "frm/qxfrm_waveplayer.h"

// The engine's layer classes plus the two playfields "game" and "choose".
class CZQ58Factory : public CLayerFactory {
public:
    CLayer* CreateAddLayer(const char* className) override;
};

class CRoot_ZQ58 : public CRoot {
public:
    CRoot_ZQ58();
    ~CRoot_ZQ58() override {}

    int InitPlayfield() override;
    CRoot* CreateStateByName(const char* name) override;
    CActor* FindActor(const char* name) override;
    void InitState(const char* name) override;
    bool KnowsState(const char* name) override;
    int TranslateVar(char* name) override;

    CZQ58Factory m_factory;

    static CGamevars m_gamevars;
    static CMusikPlayer m_musikplayer;
    static CWavePlayer m_waveplayer;
    static CBackground m_background;
    static CFps m_fps;
    static CMousePointer m_mouse;
    static CEventMgr m_eventmgr;
    static CVarMgr m_varmgr;

protected:
    // The background, unless a layer covers the whole display.
    void draw_background(int dest);
    // The frame counter's figure, drawn by the states over their layers.
    void draw_fps(int dest);
};

class CState_Startup : public CRoot_ZQ58 {
public:
    ~CState_Startup() override {}
    void Action(float dt) override;
    void Draw(int dest) override;
    int Message(const char* msg) override;
    float m_displaytime = 4.0f;
};

class CState_Choose : public CRoot_ZQ58 {
public:
    ~CState_Choose() override {}
    void Action(float dt) override;
    void Draw(int dest) override;
    int Message(const char* msg) override;
};

class CState_levelinit : public CRoot_ZQ58 {
public:
    ~CState_levelinit() override {}
    // Runs the level's script. A level whose script did not build its well (the
    // script or the level file it runs is missing or damaged) would leave the
    // player on a screen with nothing to play: the title screen is requested
    // instead, with the script variable LEVELFAILED set to 1 for its script to
    // say so, and the log names the level.
    void InitState(const char* name) override;
    void Action(float dt) override;
    void Draw(int dest) override;
    int Message(const char* msg) override;
};

class CState_Exit : public CRoot_ZQ58 {
public:
    ~CState_Exit() override {}
    void Action(float dt) override;
    void Draw(int dest) override;
    int Message(const char* msg) override;
    float m_displaytime = 4.0f;
};
