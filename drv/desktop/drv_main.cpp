// Process entry of the desktop program: the program's name comes from the
// module's file name (without folder and extension), the libraries start in
// the engine's order around os_main, and its result is the exit status.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "game/os_main.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"


static char module_name[MAX_PATH];

// The module's file name without its folder and extension.
static const char* name_from_module() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return "korvalin-demo-gp2x";
    path[n] = 0;
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    snprintf(module_name, sizeof module_name, "%s", base);
    char* dot = strrchr(module_name, '.');
    if (dot && dot != module_name) *dot = 0;
    return module_name;
}

int main(int argc, char** argv) {
    app_name = name_from_module();
    return os_RunGame(argv);
}
