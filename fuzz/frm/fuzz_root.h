// The root of the script fuzz targets: it takes every message, makes a state
// for any short name, and knows a few variables: "a" (x), "f" (b.cfg, a
// script of fuzz_root_execute), "none" (empty) and "big", long enough to
// overflow a line if substitution were careless.
#pragma once

#include <cstring>

#include "frm/qxfrm_root.h"

namespace fuzzroot {

struct FuzzState : CRoot {
    int Message(const char* msg) override { return 1; }
};

struct FuzzRoot : CRoot {
    CRoot* CreateStateByName(const char* name) override {
        return strlen(name) < 8 ? new FuzzState : nullptr;
    }
    int TranslateVar(char* name) override {
        if (strcmp(name, "a") == 0) {
            strcpy(name, "x");
            return 1;
        }
        if (strcmp(name, "f") == 0) {
            strcpy(name, "b.cfg");
            return 1;
        }
        if (strcmp(name, "big") == 0) {
            memset(name, 'y', 255);
            name[255] = 0;
            return 1;
        }
        if (strcmp(name, "none") == 0) {
            name[0] = 0;
            return 1;
        }
        return 0;
    }
    int Message(const char* msg) override { return 1; }
};

}  // namespace fuzzroot
