// The game's states and where their scripts lie: shared by the game root and
// the script checker, so that both know the same names and folders.
#pragma once

// The states, in the order the game passes them; null-terminated.
extern const char* const zq58_state_names[];
// True for the exact, case-sensitive name of one of the states.
bool zq58_IsStateName(const char* name);
// Makes the state's folder the current directory: "gp2x-data/<name>/" from
// the archive's base. Every relative file name of its script is found there.
void zq58_EnterStateFolder(const char* name);
// The script every state runs when it begins, in its folder.
extern const char* const zq58_state_script;
// The state whose folder holds a script ("/gp2x-data/<state>/<file>" or
// "gp2x-data/<state>/<file>"); null for a script outside every state folder.
const char* zq58_StateOfScript(const char* path);
