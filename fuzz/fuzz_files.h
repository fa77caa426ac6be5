// Shared piece of the fuzz targets that read files by name: one input holds
// several files, separated by the line "#--#" (the bytes "\n#--#\n"); part i
// becomes the file names[i] in a scratch folder of the process below the
// working directory, which is also the engine's base directory, so the files
// are read through the plain file stream exactly as the game reads the
// archive's: by name, with qxfile_LoadToMem or a stream of their own.
// Seeds are real files joined with that separator (fuzz/run.sh makes them).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzfiles {

inline std::vector<std::string> split(const uint8_t* data, size_t size, size_t max_parts) {
    static const char sep[] = "\n#--#\n";
    const size_t n = sizeof sep - 1;
    std::vector<std::string> parts;
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (parts.size() + 1 < max_parts) {
        size_t at = all.find(sep, start, n);
        if (at == std::string::npos) break;
        parts.push_back(all.substr(start, at - start));
        start = at + n;
    }
    parts.push_back(all.substr(start));
    return parts;
}

// Never destroyed: the exit handler below still needs it.
inline std::vector<std::string>& written() {
    static std::vector<std::string>* names = new std::vector<std::string>;
    return *names;
}

// The scratch folder, "fuzz-files-<pid>/", made once and removed with what it
// holds when the process ends.
inline const std::string& folder() {
    static const std::string dir = [] {
        std::string d = "fuzz-files-" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0755);
        atexit([] {
            std::string d = "fuzz-files-" + std::to_string(getpid()) + "/";
            for (const std::string& n : written()) remove((d + n).c_str());
            rmdir(d.c_str());
        });
        return d;
    }();
    return dir;
}

// Writes data as folder() + name; a name past the parts given is removed, so
// a file that the input does not hold is missing.
inline void put(const std::string& name, const std::string* data) {
    std::string path = folder() + name;
    if (!data) {
        remove(path.c_str());
        return;
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    bool known = false;
    for (const std::string& n : written()) known = known || n == name;
    if (!known) written().push_back(name);
    if (!data->empty()) fwrite(data->data(), 1, data->size(), f);
    fclose(f);
}

// Writes the parts of an input as the named files; returns the parts.
inline std::vector<std::string> put_all(const uint8_t* data, size_t size, const std::vector<std::string>& names) {
    std::vector<std::string> parts = split(data, size, names.size());
    for (size_t i = 0; i < names.size(); i++) put(names[i], i < parts.size() ? &parts[i] : nullptr);
    return parts;
}

}  // namespace fuzzfiles
