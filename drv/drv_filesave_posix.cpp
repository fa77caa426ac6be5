// Atomic file replacement on POSIX systems (the handheld, the host and the
// web build): symbolic links are followed by readlink, a file reaches storage
// by fsync, and rename puts the new file in place, its folder synced after
// it. In the browser the files live in the page's memory and fsync does
// nothing there: a replaced file is handed to the page, which writes its
// stored files through to IndexedDB.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file/qxfile_drv.h"

std::string drv_file_LinkTarget(const char* path) {
    std::string p = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> buf((size_t)(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || (size_t)n >= buf.size()) break;
        std::string to(buf.data(), (size_t)n);
        size_t slash = p.rfind('/');
        if (to[0] != '/' && slash != std::string::npos) to = p.substr(0, slash + 1) + to;
        p = to;
    }
    return p;
}

bool drv_file_Sync(FILE* f) {
    if (fflush(f) != 0) return false;
    return fsync(fileno(f)) == 0;
}

bool drv_file_Replace(const char* tmp, const char* target) {
    if (rename(tmp, target) != 0) return false;
    // The new directory entry reaches storage too.
    std::string dir(target);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.korvalinSaved) Module.korvalinSaved(); });
#endif
    return true;
}
