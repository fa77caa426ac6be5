// Atomic file replacement on Windows: no symbolic links are followed, a file
// reaches storage by _commit, and MoveFileEx replaces the target in one step,
// written through to the disk.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "file/qxfile_drv.h"

std::string drv_file_LinkTarget(const char* path) { return path; }

bool drv_file_Sync(FILE* f) {
    if (fflush(f) != 0) return false;
    return _commit(_fileno(f)) == 0;
}

bool drv_file_Replace(const char* tmp, const char* target) {
    return MoveFileExA(tmp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
