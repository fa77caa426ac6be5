// Screen presentation on the console: the 320 x 240 full-screen double-buffered
// surface, shown pixel for pixel.
#include <SDL.h>

Uint32 drv_gfx_VideoFlags() { return SDL_FULLSCREEN | SDL_DOUBLEBUF; }

int drv_gfx_PresentScale() { return 1; }

void drv_gfx_AfterModeSet(SDL_Surface*) {}
