// Fuzzes "varmgr." messages (conditions, runs and random expressions routed
// back through a state that offers them to the manager again) and the
// variable substitution the root asks for.
#include <cstring>

#include "frm/qxfrm_varmgr.h"
#include "fuzz_common.h"

using namespace fuzzscript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CVarMgr vm;
    static ManagerRoot root;
    root.a = &vm;
    CRoot::m_current_state = &root;
    vm.MessageClear("clear");
    for (const std::string& line : lines(data, size, 64)) {
        std::string msg = line.compare(0, 7, "varmgr.") == 0 ? line : "varmgr." + line;
        vm.Message(msg.c_str());
        char buf[256];
        snprintf(buf, sizeof buf, "%s", line.c_str());
        try {
            vm.TranslateVar(buf);
        } catch (const char*) {
        }
    }
    CRoot::m_current_state = nullptr;
    return 0;
}
