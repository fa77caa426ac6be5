// Shared pieces of the script-runtime tests: a trace recorder and a root that
// records what reaches it and resolves %name% through a variable manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frm/qxfrm_root.h"
#include "frm/qxfrm_varmgr.h"
#include "sys/qxdebug.h"
#include "tests/lib/trace.h"

namespace scripttest {

using qxtest::trace_sink;
inline std::vector<std::string>& traces() { return qxtest::trace_lines(); }

// A state that takes every text nobody else claimed and keeps it.
struct TestRoot : CRoot {
    std::vector<std::string> received;
    CVarMgr* vars = nullptr;
    int Message(const char* msg) override {
        if (CRoot::Message(msg)) return 1;
        received.push_back(msg);
        return 1;
    }
    int TranslateVar(char* name) override { return vars ? vars->TranslateVar(name) : 0; }
};

// Makes `root` the current state, registers the given global objects and
// records the trace channel; everything is undone afterwards.
class RootFixture : public ::testing::Test {
protected:
    TestRoot root;
    void SetUp() override {
        CRoot::ResetClassState();
        CRoot::m_current_state = &root;
        CActor::gl_root = &root;
        traces().clear();
        CDebug::SetTraceSink(trace_sink);
    }
    void TearDown() override {
        CDebug::SetTraceSink(nullptr);
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
    }
    // Takes the posted messages out of the root's queue, oldest first.
    static std::vector<std::string> posted() {
        std::vector<std::string> out;
        while (char* m = CRoot::m_msg_queue.GetFront()) {
            out.push_back(m);
            free(m);
        }
        return out;
    }
    static bool traced(const std::string& text) {
        for (auto& t : traces())
            if (t == text) return true;
        return false;
    }
};

}  // namespace scripttest
