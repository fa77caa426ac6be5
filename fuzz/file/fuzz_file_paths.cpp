// Path arithmetic on arbitrary text: simplification, the current directory,
// full and base-relative paths and numbered names stay inside their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/qxfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s((const char*)data, size);
    s = s.c_str(); // up to the first zero byte, as the engine sees it
    if (strlen(qxfile_SimplifyPath(s.c_str())) >= qxfile_MAX_PATH) abort();
    qxfile_SetCurDir(s.c_str());
    const char* cur = qxfile_GetPath(0);
    size_t n = strlen(cur);
    if (n == 0 || n >= qxfile_MAX_PATH || cur[n - 1] != '/') abort();
    if (strlen(qxfile_GetFullPath(s.c_str())) >= qxfile_MAX_PATH) abort();
    if (strlen(qxfile_GetRelBasePath(s.c_str())) >= qxfile_MAX_PATH) abort();
    std::string prefix(s.size() + 1, 0), suffix(s.size() + 1, 0);
    int number = 0, digits = 0;
    if (qxfile_SplitSequence(s.c_str(), &number, &digits, &prefix[0], &suffix[0])) {
        if (digits < 2 || digits > 5 || number < 0 || number > 99999) abort();
        if (strlen(prefix.c_str()) + digits + strlen(suffix.c_str()) != s.size()) abort();
    }
    if (strlen(qxfile_GetSequencePath(s.c_str(), 7)) >= qxfile_MAX_PATH) abort();
    qxfile_SetCurDir("/");
    return 0;
}
