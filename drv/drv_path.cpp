// Path queries of every platform: the working directory and the program's
// name, each written to the debug log as it is asked for; "\" (the desktop's
// separator) becomes "/". The working directory comes from the platform's
// half of the log (drv_debug_GetCwd).
#include <cstdio>
#include <cstring>

#include "file/qxfile_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxosmain.h"

static int finish(char* dst) {
    for (char* p = dst; *p; p++)
        if (*p == '\\') *p = '/';
    return (int)strlen(dst);
}

int drv_path_app_dir(char* dst, int size) {
    if (!dst || size <= 0) return 0;
    dst[0] = 0;
    if (size > 1 && drv_debug_GetCwd(dst, size - 1)) {
        size_t len = strlen(dst);
        if (len == 0 || (dst[len - 1] != '/' && dst[len - 1] != '\\')) {
            dst[len] = '/';
            dst[len + 1] = 0;
        }
    } else {
        dst[0] = 0;
    }
    int len = finish(dst);
    CDebug::Write("drv_path_app_dir : ");
    CDebug::WriteLn("%s", dst);
    return len;
}

int drv_path_app_name(char* dst, int size) {
    if (!dst || size <= 0) return 0;
    snprintf(dst, (size_t)size, "%s", app_name ? app_name : "");
    int len = finish(dst);
    CDebug::Write("drv_path_app_name : ");
    CDebug::WriteLn("%s", dst);
    return len;
}
