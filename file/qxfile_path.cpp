// The engine's current directory and its path arithmetic, and the names of
// numbered files. Engine paths use "/" and are rooted at the base directory
// "/"; the device maps them onto the platform's file system.
#include <cstdio>
#include <cstring>

#include "file/qxfile.h"
#include "file/qxfile_drv.h"

namespace {

char st_curdir[qxfile_MAX_PATH] = "/";

// Appends len bytes of s to the buffer, cutting at its end.
void append(char* dst, const char* s, size_t len) {
    size_t have = strlen(dst);
    size_t room = qxfile_MAX_PATH - 1 - have;
    if (len > room) len = room;
    memcpy(dst + have, s, len);
    dst[have + len] = 0;
}

// The path simplification into dst (qxfile_MAX_PATH bytes). Every component
// but the last is checked: "." and doubled "/" vanish, ".." removes the
// component before it (at the root it empties the result; with nothing to
// remove it is kept). The last component is appended as it is.
void simplify(char* dst, const char* path) {
    dst[0] = 0;
    const char* p = path;
    bool first = true;
    for (;;) {
        const char* slash = strchr(p, '/');
        if (!slash) {
            append(dst, p, strlen(p));
            return;
        }
        size_t len = (size_t)(slash - p);
        if (len == 0) {
            if (first) append(dst, "/", 1);
        } else if (len == 1 && p[0] == '.') {
            // skipped
        } else if (len == 2 && p[0] == '.' && p[1] == '.') {
            size_t have = strlen(dst);
            if (have == 1 && dst[0] == '/') {
                dst[0] = 0;
            } else if (have == 0) {
                append(dst, "../", 3);
            } else {
                // dst ends in "/": find the "/" before the last component.
                size_t start = have - 1;
                while (start > 0 && dst[start - 1] != '/') start--;
                if (have - start == 3 && dst[start] == '.' && dst[start + 1] == '.')
                    append(dst, "../", 3);
                else
                    dst[start] = 0;
            }
        } else {
            append(dst, p, len);
            append(dst, "/", 1);
        }
        first = false;
        p = slash + 1;
    }
}

} // namespace

char* qxfile_SimplifyPath(const char* path) {
    static char buf[qxfile_MAX_PATH];
    char tmp[qxfile_MAX_PATH];
    // path may be this very buffer (a result handed back in).
    snprintf(tmp, sizeof tmp, "%s", path ? path : "");
    simplify(buf, tmp);
    return buf;
}

char* qxfile_SetCurDir(const char* path) {
    char tmp[2 * qxfile_MAX_PATH];
    if (!path) path = "";
    if (path[0] == '/' || path[0] == '\\')
        snprintf(tmp, sizeof tmp, "%s", path);
    else
        snprintf(tmp, sizeof tmp, "%s%s", st_curdir, path);
    tmp[qxfile_MAX_PATH - 1] = 0;
    char dir[qxfile_MAX_PATH];
    simplify(dir, tmp);
    size_t len = strlen(dir);
    if (len == 0 || dir[len - 1] != '/') {
        if (len >= qxfile_MAX_PATH - 1) len = qxfile_MAX_PATH - 2;
        dir[len] = '/';
        dir[len + 1] = 0;
    }
    memcpy(st_curdir, dir, sizeof st_curdir);
    return st_curdir;
}

char* qxfile_GetFullPath(const char* name) {
    static char buf[qxfile_MAX_PATH];
    if (!name) name = "";
    if (name[0] == '/') {
        snprintf(buf, sizeof buf, "%s", name);
        return buf;
    }
    char dir[qxfile_MAX_PATH];
    simplify(dir, st_curdir);
    snprintf(buf, sizeof buf, "%s%s", dir, name);
    return buf;
}

char* qxfile_GetRelBasePath(const char* name) {
    static char buf[qxfile_MAX_PATH];
    char tmp[2 * qxfile_MAX_PATH];
    if (!name) name = "";
    if (name[0] == '/')
        snprintf(tmp, sizeof tmp, "%s", name);
    else
        snprintf(tmp, sizeof tmp, "%s%s", st_curdir, name);
    tmp[qxfile_MAX_PATH - 1] = 0;
    simplify(buf, tmp);
    return buf;
}

char* qxfile_GetPath(qxfile_ePATH kind) {
    static char buf[qxfile_MAX_PATH];
    switch (kind) {
    case qxfile_PATH_CURDIR: memcpy(buf, st_curdir, sizeof buf); break;
    case qxfile_PATH_BASE: strcpy(buf, "/"); break;
    case qxfile_PATH_APPNAME: drv_path_app_name(buf, sizeof buf); break;
    default: break;
    }
    return buf;
}

int qxfile_SplitSequence(const char* name, int* number, int* digits, char* prefix, char* suffix) {
    if (!name) return 0;
    int end = (int)strlen(name);
    while (end > 0 && !(name[end - 1] >= '0' && name[end - 1] <= '9')) end--;
    int start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') start--;
    int len = end - start;
    if (len < 2 || len > 5) return 0;
    int value = 0;
    for (int i = start; i < end; i++) value = value * 10 + (name[i] - '0');
    if (number) *number = value;
    if (digits) *digits = len;
    if (prefix) {
        memcpy(prefix, name, (size_t)start);
        prefix[start] = 0;
    }
    if (suffix) strcpy(suffix, name + end);
    return 1;
}

char* qxfile_GetSequencePath(const char* first, int n) {
    static char buf[qxfile_MAX_PATH];
    if (!first) first = "";
    size_t len = strlen(first);
    if (len >= qxfile_MAX_PATH) len = qxfile_MAX_PATH - 1;
    char name[qxfile_MAX_PATH], prefix[qxfile_MAX_PATH], suffix[qxfile_MAX_PATH];
    memcpy(name, first, len);
    name[len] = 0;
    int number = 0, digits = 0;
    if (!qxfile_SplitSequence(name, &number, &digits, prefix, suffix)) {
        memcpy(buf, name, len + 1);
        return buf;
    }
    char out[3 * qxfile_MAX_PATH + 16];
    snprintf(out, sizeof out, "%s%0*d%s", prefix, digits, number + n, suffix);
    snprintf(buf, sizeof buf, "%.*s", (int)sizeof buf - 1, out);
    return buf;
}
