// CLayerKeys (layer class "keys"): buttons for the scripts. It draws nothing;
// each of its bindings posts a message when its key goes down, so a screen
// can react to the console's buttons with the message vocabulary alone:
//
//   layer.create pick class=keys z=0
//   layer.pick.press=CursorRight varmgr.IF LEVEL<REACHED THEN varmgr.LEVEL++
//
// Keys:
//   ".press=<key> <message>"  adds a binding: <key> is a key name of the input
//                             library (CursorLeft, F2, ...) or a key code
//                             0 to 255; <message> is the rest of the value (a
//                             quoted message loses its quotes). At most
//                             MAX_BINDINGS; a binding of a key already bound
//                             replaces that one.
//   ".clear"                  removes every binding.
// A value that cannot be read is reported on the trace channel
// ("CLayerKeys(<name>)\nError:\n<key text>") and changes nothing.
//
// Every frame (Action) each binding whose key went down in the latest input
// update (a press: down now, up before) posts its message with
// CRoot::PostMsg; it is carried out at the start of the next frame. A held
// key posts once.
#pragma once

#include "frm/qxfrm_layer.h"
#include "sys/qxfault.h"

class CLayerKeys : public CLayer {
public:
    static constexpr int MAX_BINDINGS = 16;
    static constexpr int MSG_LEN = 256;

    CLayerKeys();
    ~CLayerKeys() override {}

    void Action(float dt) override;
    void Draw(int) override {}
    int ParseMsg(const char* key) override;

    int m_count = 0;
    int m_codes[MAX_BINDINGS] = {};
    char m_messages[MAX_BINDINGS][MSG_LEN] = {};
    qxfault_sORIGIN m_from[MAX_BINDINGS] = {};  // the script lines of the bindings

private:
    bool bind(const char* value);
    bool bind_line(char* line);
};
