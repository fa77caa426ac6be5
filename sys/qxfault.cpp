/*
 * Formats a fault into one text, sends it to the trace channel and then, as a record, to the sink
 * if one is set. The place comes from the shared current origin unless the caller gives one. Block
 * lines refine that origin to a single member's line.
 */
#include "sys/qxfault.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "sys/qxdebug.h"

qxfault_sORIGIN qxfault_origin = {nullptr, 0};
bool qxfault_listening = false;

namespace {
qxfault_Sink st_sink = nullptr;
qxfault_DeferredSink st_deferred = nullptr;

void report(qxfault_sORIGIN where, qxfault_eKIND kind, const char* fmt, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, fmt, args);
    CDebug::__nil__("%s", text);
    if (!st_sink) return;
    // The record points at the local text, so a sink must copy what it keeps.
    qxfault_sFAULT f = {kind, qxfault_IsWarning(kind), where, text};
    st_sink(&f);
}
}  // namespace

bool qxfault_IsWarning(qxfault_eKIND kind) { return kind == qxfault_PARTIAL; }

void qxfault_SetSink(qxfault_Sink sink, qxfault_DeferredSink deferred) {
    st_sink = sink;
    st_deferred = deferred;
    qxfault_listening = sink != nullptr;
}

void qxfault_Report(qxfault_eKIND kind, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    report(qxfault_origin, kind, fmt, args);
    va_end(args);
}

void qxfault_ReportAt(qxfault_sORIGIN where, qxfault_eKIND kind, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    report(where, kind, fmt, args);
    va_end(args);
}

namespace {
const int* st_block_lines = nullptr;
int st_block_count = 0;
}  // namespace

// Keeps the pointer, not a copy: the array must outlive its use here.
void qxfault_SetBlockLines(const int* lines, int count) {
    st_block_lines = lines;
    st_block_count = count;
}

void qxfault_SaveBlockLines(const int** lines, int* count) {
    *lines = st_block_lines;
    *count = st_block_count;
}

qxfault_sORIGIN qxfault_BlockMember(int index) {
    if (!st_block_lines || index < 0 || index >= st_block_count) return qxfault_origin;
    return {qxfault_origin.file, st_block_lines[index]};
}

void qxfault_Deferred(const char* msg) {
    if (st_deferred && msg) st_deferred(msg, qxfault_origin);
}

const char* qxfault_Intern(const char* file) {
    if (!file) return nullptr;
    // Names of script files only: a few dozen in a whole game.
    static std::set<std::string>* names = new std::set<std::string>;
    // Set nodes never move and the set is never deleted, so the pointer stays valid until exit.
    return names->insert(file).first->c_str();
}
