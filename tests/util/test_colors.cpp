// Named colours: values, substring matching in table order, the GRAY/GREY
// spellings, and names that must not exist.
#include <gtest/gtest.h>

#include "util/colors.h"

namespace {

// Looks colour names up in one table of name and expected 0xRRGGBB value, where 0 is also the
// answer for a name that is not found. A single loop walks the table, and the null name is tried
// after it.
struct ColorCase {
    const char* name;
    unsigned int rgb;
};

TEST(Colors, Lookup) {
    // Several names hold another one inside them: DARKRED holds RED, and GREENYELLOW holds both
    // GREEN and YELLOW. These rows fail if the shorter name is matched first. REDDISH still gives
    // 0xFF0000 because RED is found within it, while XRED gives 0 since its first letter leads to
    // another group. A 0 for BLACK cannot be told from an unknown name.
    const ColorCase cases[] = {
        {"RED", 0xFF0000},         {"DARKRED", 0x8B0000},       {"NAVY", 0x000080},
        {"WHITE", 0xFFFFFF},       {"WHITESMOKE", 0xF5F5F5},    {"BLUE", 0x0000FF},
        {"BLUEVIOLET", 0x8A2BE2},  {"GOLD", 0xFFD700},          {"GOLDENROD", 0xDAA520},
        {"LIME", 0x00FF00},        {"LIMEGREEN", 0x32CD32},     {"AQUA", 0x00FFFF},
        {"AQUAMARINE", 0x7FFFD4},  {"ORANGE", 0xFFA500},        {"ORANGERED", 0xFF4500},
        {"GREEN", 0x008000},       {"GREENYELLOW", 0xADFF2F},   {"OLIVE", 0x808000},
        {"OLIVEDRAB", 0x6B8E23},   {"LAVENDER", 0xE6E6FA},      {"LAVENDERBLUSH", 0xFFF0F5},
        {"YELLOW", 0xFFFF00},      {"YELLOWGREEN", 0x9ACD32},   {"VIOLET", 0xEE82EE},
        {"KHAKI", 0xF0E68C},       {"HOTPINK", 0xFF69B4},       {"INDIGO", 0x4B0082},
        {"TEAL", 0x008080},        {"FUCHSIA", 0xFF00FF},       {"MAGENTA", 0xFF00FF},
        {"SILVER", 0xC0C0C0},      {"STEELBLUE", 0x4682B4},     {"PURPLE", 0x800080},
        // the differences from the usual keyword list
        {"CORNFLOWER", 0x6495ED},  {"CORNFLOWERBLUE", 0x6495ED}, {"DARKSEAGREEN", 0x8FBC8B},
        {"LIGHTMAGENTA", 0xFF90FF}, {"LIGHTRED", 0xEE9090},     {"LIGHTSLATESILVER", 0xAABBCC},
        {"GRAY", 0x808080},        {"DARKGRAY", 0xA9A9A9},      {"DIMGRAY", 0x696969},
        {"SLATEGRAY", 0x708090},   {"LIGHTSLATEGRAY", 0x778899}, {"DARKSLATEGRAY", 0x2F4F4F},
        {"LIGHTGREY", 0xD3D3D3},
        // names missing on purpose, lower case, and other first characters
        {"LIGHTGRAY", 0},          {"GREY", 0},                 {"DARKGREY", 0},
        {"DIMGREY", 0},            {"SLATEGREY", 0},            {"LIGHTSLATEGREY", 0},
        {"DARKSLATEGREY", 0},      {"red", 0},                  {"Red", 0},
        {"BLACK", 0},              {"", 0},                     {"EMERALD", 0},
        {"ZAFFRE", 0},             {"#FF0000", 0},              {"\xff" "RED", 0},
        // substring matching within the group of the first letter
        {"REDDISH", 0xFF0000},     {"DARKREDISH", 0x8B0000},    {"BLUE_LIGHT", 0x0000FF},
        {"XRED", 0},               {"WRED", 0},
    };
    // EXPECT_EQ goes on after a mismatch, and the printed name tells which row failed.
    for (const ColorCase& c : cases) EXPECT_EQ(qxgfx_GetColorByName(c.name), c.rgb) << c.name;
    // A null name gets the same 0 as an unknown one.
    EXPECT_EQ(qxgfx_GetColorByName(nullptr), 0u);
}

}  // namespace
