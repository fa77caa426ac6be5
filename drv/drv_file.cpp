// Plain files of every platform: C library streams below the base directory,
// the working directory at the first file access. Only regular files are opened, so a
// folder named like a file is "not found" rather than a read error later.
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "file/qxfile_drv.h"

char base_path[260] = "";

static void ensure_base_path() {
    if (base_path[0] == 0) drv_path_app_dir(base_path, sizeof base_path);
}

void drv_fileio_makepath(char* dst, const char* name) {
    ensure_base_path();
    if (!name) name = "";
    if (*name == '/') name++;
    snprintf(dst, DRV_FILE_MAXPATH, "%s%s", base_path, name);
}

static bool is_regular(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

void* drv_fileopen(const char* name, int write) {
    char path[DRV_FILE_MAXPATH];
    drv_fileio_makepath(path, name);
    FILE* f = fopen(path, write ? "wb" : "rb");
    if (f && !is_regular(f)) {
        fclose(f);
        f = nullptr;
    }
    return f;
}

int drv_fileexist(const char* name) {
    char path[DRV_FILE_MAXPATH];
    drv_fileio_makepath(path, name);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    bool ok = is_regular(f);
    fclose(f);
    return ok ? 0 : -1;
}

int drv_fileread(void* buf, int len, void* handle) {
    if (!handle || !buf || len <= 0) return 0;
    return (int)fread(buf, 1, (size_t)len, (FILE*)handle);
}

int drv_filewrite(void*, int, void*) { return -1; }

int drv_fileclose(void* handle) {
    if (!handle) return 0;
    return fclose((FILE*)handle);
}

int drv_filesize(void* handle) {
    if (!handle) return -1;
    FILE* f = (FILE*)handle;
    long at = ftell(f);
    if (at < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
    long size = ftell(f);
    fseek(f, at, SEEK_SET);
    if (size < 0 || size > INT_MAX) return -1;
    return (int)size;
}

int drv_fileseek(void* handle, int offset, int whence) {
    if (!handle) return -1;
    int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (w < 0) return -1;
    return fseek((FILE*)handle, offset, w) == 0 ? 0 : -1;
}

int drv_fileftell(void* handle) {
    if (!handle) return -1;
    long at = ftell((FILE*)handle);
    return (at < 0 || at > INT_MAX) ? -1 : (int)at;
}
