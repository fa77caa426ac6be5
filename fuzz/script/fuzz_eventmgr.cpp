// Fuzzes "eventmgr" messages (single commands and blocks) followed by a few
// frame passes whose posts are taken from the root's queue.
#include <cstdlib>

#include "frm/qxfrm_eventmgr.h"
#include "fuzz_common.h"

using namespace fuzzscript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CEventMgr em;
    static ManagerRoot root;
    root.a = &em;
    CRoot::m_current_state = &root;
    em.MessageClear(".clear");
    for (const std::string& line : lines(data, size, 64)) {
        std::string msg = line.compare(0, 8, "eventmgr") == 0 ? line : "eventmgr." + line;
        em.Message(msg.c_str());
    }
    const float frames[] = {0.0f, 0.25f, 0.016f, 1.0f, 0.05f, 3.0f, 0.5f, 0.1f};
    for (float dt : frames) {
        em.Action(dt);
        while (char* m = CRoot::m_msg_queue.GetFront()) free(m);
    }
    CRoot::m_current_state = nullptr;
    return 0;
}
