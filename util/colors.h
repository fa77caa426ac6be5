// Named colours of the scripts: the extended colour keywords written in upper
// case (GRAY spellings, except LIGHTGREY), plus LIGHTMAGENTA, LIGHTRED and
// LIGHTSLATESILVER. Compiled into qx_util so that the value parsers can use it
// without the graphics library.
#pragma once

// 0x00RRGGBB of the first table name that occurs anywhere in `name`, searching
// the group of its first character; 0 (black) for null, lower case or no match.
unsigned int qxgfx_GetColorByName(const char* name);
// The table name that qxgfx_GetColorByName takes for `name` (the name itself
// when it is in the table); null when it finds none.
const char* qxgfx_ColorNameFound(const char* name);
