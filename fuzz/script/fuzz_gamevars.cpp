// Fuzzes the settings loader with arbitrary file contents; what loads is saved
// and loaded again and must come back as the same number of settings (values
// that the file format cannot carry aside).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "frm/qxfrm_gamevars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string in = "fuzz_gamevars_in_" + std::to_string(getpid()) + ".cfg";
    static const std::string out = "fuzz_gamevars_out_" + std::to_string(getpid()) + ".cfg";
    FILE* f = fopen(in.c_str(), "wb");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    CGamevars gv;
    gv.LoadVars(in.c_str());
    bool portable = true;
    for (int i = 0; i < gv.m_vars.Count(); i++) {
        CVariable* v = gv.m_vars[i];
        if (v->m_state == -1 && !v->m_text[0] && !std::isfinite(v->m_number)) portable = false;
        if (v->m_name[0] == 0) portable = false;
    }
    gv.GetVarI("Displaydepth", 32);
    gv.SaveVars(out.c_str());
    CGamevars again;
    again.LoadVars(out.c_str());
    if (portable && again.m_vars.Count() != gv.m_vars.Count()) abort();
    remove(in.c_str());
    remove(out.c_str());
    return 0;
}
