// Fuzzes "varmgr." messages (conditions, runs and random expressions routed
// back through a state that offers them to the manager again) and the
// variable substitution the root asks for. An input may hold a settings file
// after a "#--#" line (see fuzz/fuzz_files.h): the persistent settings are
// loaded from it, so "varmgr.RESTORE" reads what it holds and "varmgr.STORE"
// changes them and saves them to a file of its own.
#include <cstring>

#include "frm/qxfrm_gamevars.h"
#include "frm/qxfrm_varmgr.h"
#include "fuzz/fuzz_files.h"
#include "fuzz_common.h"

using namespace fuzzscript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CVarMgr vm;
    static ManagerRoot root;
    root.a = &vm;
    CRoot::m_current_state = &root;
    vm.MessageClear("clear");
    std::vector<std::string> parts = fuzzfiles::put_all(data, size, {"msgs", "zq58.cfg"});
    const std::string in = fuzzfiles::folder() + "zq58.cfg", out = fuzzfiles::folder() + "saved.cfg";
    CGamevars settings(in.c_str());
    vm.SetPersistent(&settings, out.c_str());
    data = (const uint8_t*)parts[0].data();
    size = parts[0].size();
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
    vm.SetPersistent(nullptr, nullptr);
    CRoot::m_current_state = nullptr;
    return 0;
}
