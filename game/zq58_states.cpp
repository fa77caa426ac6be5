/*
 * Turns a state name into its current directory, and a script path back into the name of its
 * state. The name check and the reverse lookup walk one null-terminated table; entering a folder
 * does not check the name.
 */
#include "game/zq58_states.h"

#include <cstring>

#include "file/qxfile.h"

const char* const zq58_state_names[] = {"startup", "choose", "levelinit", "exit", nullptr};
const char* const zq58_state_script = "state.cfg";

bool zq58_IsStateName(const char* name) {
    if (!name) return false;
    for (const char* const* n = zq58_state_names; *n; n++)
        if (strcmp(*n, name) == 0) return true;
    return false;
}

void zq58_EnterStateFolder(const char* name) {
    qxfile_SetCurDir(qxfile_GetPath(qxfile_PATH_BASE));
    qxfile_SetCurDir("gp2x-data/");
    qxfile_SetCurDir(name);
}

const char* zq58_StateOfScript(const char* path) {
    if (!path) return nullptr;
    while (*path == '/') path++;
    static const char FOLDER[] = "gp2x-data/";
    if (strncmp(path, FOLDER, sizeof FOLDER - 1) != 0) return nullptr;
    path += sizeof FOLDER - 1;
    const char* slash = strchr(path, '/');
    if (!slash || strchr(slash + 1, '/')) return nullptr;
    // The length test stops a shortened folder name: "gp2x-data/start/a.cfg" would otherwise match
    // "startup" on its first five characters.
    for (const char* const* n = zq58_state_names; *n; n++)
        if (strlen(*n) == (size_t)(slash - path) && strncmp(*n, path, (size_t)(slash - path)) == 0) return *n;
    return nullptr;
}
