// The actor-script language: parsing script files and lines into steps.
#include "frm/qxfrm_actor.h"

void CActor::ClearScript() {
    while (CStabAction* step = m_skript.GetBack()) delete step;
    while (m_parallel.GetBack()) {
    }
    m_curaction = nullptr;
    m_skriptpos = 0;
}

void CActor::ParseSkriptFile(const char*) { ClearScript(); }
void CActor::ParseLine(const char*) {}
void CActor::ParseLabel(const char*) {}
void CActor::ParseCCmds(const char*) {}
void CActor::ParseFCmds(const char*) {}
void CActor::ParseJCmds(const char*) {}
void CActor::ParseKCmds(const char*) {}
void CActor::ParseMCmds(const char*) {}
void CActor::ParseOCmds(const char*) {}
void CActor::ParseRCmds(const char*) {}
void CActor::ParseSCmds(const char*) {}
void CActor::ParseWCmds(const char*) {}
