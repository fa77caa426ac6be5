// The console build writes no pictures: screenshots and PNG writing report
// failure and leave the storage alone.
#include "gfx/qxgfx_texture.h"

int drv_tex_SaveScreenShot(const char*, _texture*) { return 1; }
