// Scripts that run scripts: the input holds three script files ("#--#" lines
// between them, see fuzz/fuzz_files.h), a.cfg, b.cfg and c.cfg in a folder of
// their own, which is the current directory. The root executes a.cfg whole and
// then at the label its second part names, and each script may run the others
// or itself ("root.execute b.cfg", "root.execute a.cfg Label"): files missing,
// labels missing, lines cut, and runs nested until the root's nesting guard
// stops them. The root is fuzz_root_script's (fuzz_root.h).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "frm/qxfrm_root.h"
#include "fuzz/fuzz_files.h"
#include "fuzz_root.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzzfiles::put_all(data, size, {"a.cfg", "b.cfg", "c.cfg"});
    qxfile_current_stream = 0;
    qxfile_SetCurDir("/");
    qxfile_SetCurDir(fuzzfiles::folder().c_str());
    {
        fuzzroot::FuzzRoot root;
        CActor::gl_root = &root;
        root.Execute("a.cfg", nullptr);
        // A label: the first word of b.cfg's first line.
        std::string label;
        if (parts.size() > 1) {
            const std::string& b = parts[1];
            size_t end = b.find_first_of(" \t\r\n");
            label = b.substr(0, end == std::string::npos ? b.size() : end).substr(0, 64);
        }
        root.Execute("a.cfg", label.c_str());
        root.Execute("nosuch.cfg", nullptr);
        root.SetNewState("s");
        CRoot* state = root.GetStateObject();
        if (state) state->Action(0.01f);
        for (int i = 0; i < 4 && CRoot::m_state_next.Count() > 0; i++) root.GetStateObject();
        delete CRoot::m_current_state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
    }
    qxfile_SetCurDir("/");
    return 0;
}
