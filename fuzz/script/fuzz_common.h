// Shared pieces of the script-runtime fuzz targets: splitting the input into
// lines, and a current state that offers every routed text to the managers
// only (no root commands, so no files are executed and no states requested).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frm/qxfrm_root.h"

namespace fuzzscript {

inline std::vector<std::string> lines(const uint8_t* data, size_t size, size_t max_lines) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < size && out.size() < max_lines; i++) {
        char c = (char)data[i];
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != 0) {
            cur += c;
        }
    }
    if (!cur.empty() && out.size() < max_lines) out.push_back(cur);
    return out;
}

struct ManagerRoot : CRoot {
    CActor* a = nullptr;
    CActor* b = nullptr;
    int SendMsg(const char* msg) override {
        if (a && a->Message(msg)) return 1;
        if (b && b->Message(msg)) return 1;
        return 0;
    }
};

}  // namespace fuzzscript
