// Colour lookup by name. Names are grouped by first letter and matched as
// substrings in table order, so within a group every longer name must come
// before a shorter name it contains (BLUEVIOLET before BLUE, GOLDENROD before
// GOLD); the table order below is part of the behaviour. No state, no
// allocation.
#include "util/colors.h"

#include <cstring>

namespace {

// One table row. Each group ends with a row whose name is nullptr, which is the only thing that
// stops the loop in find_color, so a group without it would be read past its end.
struct sColorName {
    // Upper case without spaces. The comparison is exact, so a lower-case or spaced spelling in
    // the input does not match.
    const char* name;
    // Packed as 0xRRGGBB with the top byte zero: RED is 0xFF0000 and BLUE is 0x0000FF. No alpha is
    // stored.
    unsigned int rgb;
};

// AQUAMARINE has to stay ahead of AQUA, or "AQUAMARINE" would give 0x00FFFF instead of 0x7FFFD4.
const sColorName colors_A[] = {{"ALICEBLUE", 0xF0F8FF}, {"ANTIQUEWHITE", 0xFAEBD7}, {"AQUAMARINE", 0x7FFFD4},
                               {"AQUA", 0x00FFFF},      {"AZURE", 0xF0FFFF},        {nullptr, 0}};
// BLACK has the value 0, the same number qxgfx_GetColorByName returns when nothing matches.
const sColorName colors_B[] = {{"BEIGE", 0xF5F5DC},     {"BISQUE", 0xFFE4C4}, {"BLACK", 0x000000},
                               {"BLANCHEDALMOND", 0xFFEBCD}, {"BLUEVIOLET", 0x8A2BE2}, {"BLUE", 0x0000FF},
                               {"BROWN", 0xA52A2A},     {"BURLYWOOD", 0xDEB887}, {nullptr, 0}};
// CYAN has the same value as AQUA in the A group, so a value cannot be turned back into a single
// name.
const sColorName colors_C[] = {{"CADETBLUE", 0x5F9EA0}, {"CHARTREUSE", 0x7FFF00}, {"CHOCOLATE", 0xD2691E},
                               {"CORAL", 0xFF7F50},     {"CORNFLOWER", 0x6495ED}, {"CORNSILK", 0xFFF8DC},
                               {"CRIMSON", 0xDC143C},   {"CYAN", 0x00FFFF},       {nullptr, 0}};
// No name here contains another, since a match must be contiguous: DARKSLATEBLUE does not contain
// DARKBLUE. The order is therefore free until a name is added that extends an existing one.
const sColorName colors_D[] = {{"DARKBLUE", 0x00008B},      {"DARKCYAN", 0x008B8B},       {"DARKGOLDENROD", 0xB8860B},
                               {"DARKGRAY", 0xA9A9A9},      {"DARKGREEN", 0x006400},      {"DARKKHAKI", 0xBDB76B},
                               {"DARKMAGENTA", 0x8B008B},   {"DARKOLIVEGREEN", 0x556B2F}, {"DARKORANGE", 0xFF8C00},
                               {"DARKORCHID", 0x9932CC},    {"DARKRED", 0x8B0000},        {"DARKSALMON", 0xE9967A},
                               {"DARKSEAGREEN", 0x8FBC8B},  {"DARKSLATEBLUE", 0x483D8B},  {"DARKSLATEGRAY", 0x2F4F4F},
                               {"DARKTURQUOISE", 0x00CED1}, {"DARKVIOLET", 0x9400D3},     {"DEEPPINK", 0xFF1493},
                               {"DEEPSKYBLUE", 0x00BFFF},   {"DIMGRAY", 0x696969},        {"DODGERBLUE", 0x1E90FF},
                               {nullptr, 0}};
const sColorName colors_F[] = {{"FIREBRICK", 0xB22222},   {"FLORALWHITE", 0xFFFAF0}, {"FORESTGREEN", 0x228B22},
                               {"FUCHSIA", 0xFF00FF},     {nullptr, 0}};
// GREENYELLOW also depends on its place before GREEN. Grey is spelled GRAY here but LIGHTGREY in
// the L group, and each is matched only as spelled.
const sColorName colors_G[] = {{"GAINSBORO", 0xDCDCDC},   {"GHOSTWHITE", 0xF8F8FF}, {"GOLDENROD", 0xDAA520},
                               {"GOLD", 0xFFD700},        {"GRAY", 0x808080},       {"GREENYELLOW", 0xADFF2F},
                               {"GREEN", 0x008000},       {nullptr, 0}};
const sColorName colors_H[] = {{"HONEYDEW", 0xF0FFF0}, {"HOTPINK", 0xFF69B4}, {nullptr, 0}};
const sColorName colors_I[] = {{"INDIANRED", 0xCD5C5C}, {"INDIGO", 0x4B0082}, {"IVORY", 0xFFFFF0}, {nullptr, 0}};
const sColorName colors_K[] = {{"KHAKI", 0xF0E68C}, {nullptr, 0}};
// Two pairs rely on order: LAVENDERBLUSH before LAVENDER, and LIMEGREEN before LIME. With LIME
// first, "LIMEGREEN" would return 0x00FF00 rather than 0x32CD32.
const sColorName colors_L[] = {{"LAVENDERBLUSH", 0xFFF0F5},  {"LAVENDER", 0xE6E6FA},       {"LAWNGREEN", 0x7CFC00},
                               {"LEMONCHIFFON", 0xFFFACD},   {"LIGHTBLUE", 0xADD8E6},      {"LIGHTCORAL", 0xF08080},
                               {"LIGHTCYAN", 0xE0FFFF},      {"LIGHTGOLDENRODYELLOW", 0xFAFAD2},
                               {"LIGHTGREEN", 0x90EE90},     {"LIGHTGREY", 0xD3D3D3},      {"LIGHTMAGENTA", 0xFF90FF},
                               {"LIGHTPINK", 0xFFB6C1},      {"LIGHTRED", 0xEE9090},       {"LIGHTSALMON", 0xFFA07A},
                               {"LIGHTSEAGREEN", 0x20B2AA},  {"LIGHTSKYBLUE", 0x87CEFA},   {"LIGHTSLATEGRAY", 0x778899},
                               {"LIGHTSLATESILVER", 0xAABBCC}, {"LIGHTSTEELBLUE", 0xB0C4DE}, {"LIGHTYELLOW", 0xFFFFE0},
                               {"LIMEGREEN", 0x32CD32},      {"LIME", 0x00FF00},           {"LINEN", 0xFAF0E6},
                               {nullptr, 0}};
const sColorName colors_M[] = {{"MAGENTA", 0xFF00FF},         {"MAROON", 0x800000},          {"MEDIUMAQUAMARINE", 0x66CDAA},
                               {"MEDIUMBLUE", 0x0000CD},      {"MEDIUMORCHID", 0xBA55D3},    {"MEDIUMPURPLE", 0x9370DB},
                               {"MEDIUMSEAGREEN", 0x3CB371},  {"MEDIUMSLATEBLUE", 0x7B68EE}, {"MEDIUMSPRINGGREEN", 0x00FA9A},
                               {"MEDIUMTURQUOISE", 0x48D1CC}, {"MEDIUMVIOLETRED", 0xC71585}, {"MIDNIGHTBLUE", 0x191970},
                               {"MINTCREAM", 0xF5FFFA},       {"MISTYROSE", 0xFFE4E1},       {"MOCCASIN", 0xFFE4B5},
                               {nullptr, 0}};
const sColorName colors_N[] = {{"NAVAJOWHITE", 0xFFDEAD}, {"NAVY", 0x000080}, {nullptr, 0}};
// OLIVEDRAB must precede OLIVE, and ORANGERED must precede ORANGE. The RED inside ORANGERED does
// no harm, because only the group of the input's first letter is searched.
const sColorName colors_O[] = {{"OLDLACE", 0xFDF5E6},   {"OLIVEDRAB", 0x6B8E23}, {"OLIVE", 0x808000},
                               {"ORANGERED", 0xFF4500}, {"ORANGE", 0xFFA500},    {"ORCHID", 0xDA70D6},
                               {nullptr, 0}};
const sColorName colors_P[] = {{"PALEGOLDENROD", 0xEEE8AA}, {"PALEGREEN", 0x98FB98},  {"PALETURQUOISE", 0xAFEEEE},
                               {"PALEVIOLETRED", 0xDB7093}, {"PAPAYAWHIP", 0xFFEFD5}, {"PEACHPUFF", 0xFFDAB9},
                               {"PERU", 0xCD853F},          {"PINK", 0xFFC0CB},       {"PLUM", 0xDDA0DD},
                               {"POWDERBLUE", 0xB0E0E6},    {"PURPLE", 0x800080},     {nullptr, 0}};
const sColorName colors_R[] = {{"RED", 0xFF0000}, {"ROSYBROWN", 0xBC8F8F}, {"ROYALBLUE", 0x4169E1}, {nullptr, 0}};
const sColorName colors_S[] = {{"SADDLEBROWN", 0x8B4513}, {"SALMON", 0xFA8072},    {"SANDYBROWN", 0xF4A460},
                               {"SEAGREEN", 0x2E8B57},    {"SEASHELL", 0xFFF5EE},  {"SIENNA", 0xA0522D},
                               {"SILVER", 0xC0C0C0},      {"SKYBLUE", 0x87CEEB},   {"SLATEBLUE", 0x6A5ACD},
                               {"SLATEGRAY", 0x708090},   {"SNOW", 0xFFFAFA},      {"SPRINGGREEN", 0x00FF7F},
                               {"STEELBLUE", 0x4682B4},   {nullptr, 0}};
const sColorName colors_T[] = {{"TAN", 0xD2B48C},    {"TEAL", 0x008080},      {"THISTLE", 0xD8BFD8},
                               {"TOMATO", 0xFF6347}, {"TURQUOISE", 0x40E0D0}, {nullptr, 0}};
const sColorName colors_V[] = {{"VIOLET", 0xEE82EE}, {nullptr, 0}};
// WHITESMOKE must stay before WHITE, which it contains.
const sColorName colors_W[] = {{"WHEAT", 0xF5DEB3}, {"WHITESMOKE", 0xF5F5F5}, {"WHITE", 0xFFFFFF}, {nullptr, 0}};
// YELLOWGREEN must stay before YELLOW. This is the last group: a Z group would need a larger
// groups array and a higher limit in find_color.
const sColorName colors_Y[] = {{"YELLOWGREEN", 0x9ACD32}, {"YELLOW", 0xFFFF00}, {nullptr, 0}};

// Index by first letter 'A'..'Y'; letters without names have no group.
const sColorName* const groups['Y' - 'A' + 1] = {
    colors_A, colors_B, colors_C, colors_D, nullptr,  colors_F, colors_G, colors_H, colors_I,
    nullptr,  colors_K, colors_L, colors_M, colors_N, colors_O, colors_P, nullptr,  colors_R,
    colors_S, colors_T, nullptr,  colors_V, colors_W, nullptr,  colors_Y,
};

}  // namespace

namespace {
// Returns the first row of the group whose name occurs anywhere in the input, or nullptr. Text
// around the colour name is accepted as long as the first letter still picks the right group:
// "BLUE2" and "BIGBLUE" both find BLUE, while "MYBLUE" searches the M group and finds nothing.
const sColorName* find_color(const char* name) {
    if (!name) return nullptr;
    // The cast keeps bytes above 0x7F positive, so they fail the upper limit whether or not plain
    // char is signed.
    unsigned char first = (unsigned char)name[0];
    // Keeps the index within 0..24. An empty string gives 0 and is rejected here, as are digits,
    // lower-case letters and 'Z'.
    if (first < 'A' || first > 'Y') return nullptr;
    const sColorName* c = groups[first - 'A'];
    // Letters such as 'E' or 'Q' pass the range check but have no table.
    if (!c) return nullptr;
    // The first hit wins, not the longest one, which is why the order of rows matters.
    for (; c->name; c++)
        if (strstr(name, c->name)) return c;
    return nullptr;
}
}  // namespace

// Returns 0 for a null or unknown name as well as for "BLACK". A caller that must tell these apart
// can use qxgfx_ColorNameFound, which runs the same search.
unsigned int qxgfx_GetColorByName(const char* name) {
    const sColorName* c = find_color(name);
    return c ? c->rgb : 0;
}

// Gives the table's own spelling of the match, so "BLUE2" yields "BLUE", or nullptr when there is
// none. The pointer refers to a string literal, not into the argument, so it stays valid for the
// whole run and must not be freed.
const char* qxgfx_ColorNameFound(const char* name) {
    const sColorName* c = find_color(name);
    return c ? c->name : nullptr;
}
