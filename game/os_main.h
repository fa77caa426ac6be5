// The game's entry points: the program's main calls os_RunGame, which starts
// the libraries and calls os_main, which builds the game root, opens the data
// archive, runs the frame loop and saves the settings at the end.
#pragma once

class CRoot_ZQ58;

int os_main(int argc, char** argv, char** envp);

// Starts the libraries in their order (time, graphics, sound, input), runs
// os_main and shuts the libraries down again; os_main's result.
int os_RunGame(char** argv);

// The two halves of os_main around its frame loop (tests run the loop
// themselves). Start: the game root with its first state requested and
// korvalin.daz open as the current stream; null when the root cannot be set
// up. End: the settings saved to "zq58.cfg", every state and the root
// destroyed, the peak memory logged.
CRoot_ZQ58* os_StartGame();
void os_EndGame(CRoot_ZQ58* root);

// Replaces the process by the console's menu program (handheld); the host and
// desktop builds return and the program ends normally.
void drv_sys_StartMenu();
// Called after every frame with its number (from 1); the host build can take
// screenshots there, the others do nothing.
void drv_sys_AfterFrame(int frame);
