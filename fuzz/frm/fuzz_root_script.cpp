// Feeds arbitrary bytes to the root: as script text to ExecuteMemory (with and
// without a label), and as message texts to the routing, the post queue and
// the root commands. The root (fuzz_root.h) takes every message and knows a
// few variables.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frm/qxfrm_root.h"
#include "fuzz_root.h"

using fuzzroot::FuzzRoot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRoot root;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    root.ExecuteMemory(text.data(), text.data() + size, nullptr);
    if (size > 2) {
        std::string label(text.data(), text.data() + (data[0] % 8 < size ? data[0] % 8 : 0));
        root.ExecuteMemory(text.data(), text.data() + size, label.c_str());
    }

    // Each line of the input as a message, routed at once, posted and drained.
    root.SetNewState("s");
    CRoot* state = root.GetStateObject();
    std::string all(text.data(), size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t nl = all.find('\n', start);
        std::string msg = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        try {
            root.SendMsg(msg.c_str());
        } catch (const char*) {
        }
        CRoot::PostMsg(msg.c_str());
        CRoot::HighPriMsg(msg.c_str());
        char buf[256];
        snprintf(buf, sizeof buf, "%s", msg.c_str());
        root.TranslateMsg(buf, '%');
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    if (state) state->Action(0.01f);
    for (int i = 0; i < 4 && CRoot::m_state_next.Count() > 0; i++) root.GetStateObject();
    delete CRoot::m_current_state;
    CRoot::ResetClassState();
    CActor::gl_root = nullptr;
    return 0;
}
