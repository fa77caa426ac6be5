// CLayerInputText: a floating text the player types into. ".max_chars" gives
// it an input buffer; while enabled it takes the keyboard's typed characters,
// Backspace and Return, shows a blinking cursor behind the typed text and, on
// Return, stores the text (or the default) in the script variable named like
// the layer and dispatches its enter message, both at once.
//
// The input buffer always holds max_chars + 2 bytes (the typed characters, one
// cursor character and a terminator), also after a ".text" key: such a text
// is fitted into the buffer, so typing never writes past it.
#pragma once
#include <cstddef>

#include "frm/qxfrm_floatingtext.h"

class CLayerInputText : public CLayerFloatingText {
public:
    CLayerInputText() {}
    ~CLayerInputText() override;

    void Action(float dt) override;
    int ParseMsg(const char* key) override;

    char* m_entermsg = nullptr;
    char* m_cursor = nullptr;
    char* m_default = nullptr;
    float m_blinktimer = 0;
    float m_blinktime = 0.33333334f;
    int m_len = 0;
    int m_maxchars = 0;
    bool m_enabled = false;
    bool m_cursorshown = false;

protected:
    void TakeText(char* text) override;

private:
    void SetMaxChars(const char* key);
    // Replaces the text by a zero-filled buffer of capacity + 2 bytes holding
    // at most capacity of the len characters of text, and takes capacity as
    // m_maxchars. When the buffer cannot be had nothing changes (false).
    bool FitText(const char* text, size_t len, int capacity);
    void TypeChar(int c);
    void DeleteChar();
    void Finish();
    void Error(const char* what);
};
