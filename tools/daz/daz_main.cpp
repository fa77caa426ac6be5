// daz: makes and inspects the game's data archive.
//
//   daz pack <folder> <archive>     every file below folder, scrambled
//   daz list <archive>              method, sizes, CRC-32 and name of each member
//   daz extract <archive> <folder>  writes the members below folder (never outside)
//   daz check <archive>             checks the layout and reads every member back
//                                   through the engine's stream stack
//
// Exit status 0 on success, 1 when something failed, 2 for a usage error.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/daz/daz_archive.h"

static int usage() {
    fprintf(stderr,
            "usage: daz pack <folder> <archive>\n"
            "       daz list <archive>\n"
            "       daz extract <archive> <folder>\n"
            "       daz check <archive>\n");
    return 2;
}

static int fail(const std::string& err) {
    fprintf(stderr, "daz: %s\n", err.c_str());
    return 1;
}

static bool load_directory(const char* archive, std::vector<uint8_t>& plain,
                           std::vector<daz_Entry>& entries, std::string& err) {
    if (!daz_Load(archive, plain, err)) return false;
    if (!daz_ReadDirectory(plain, entries, err)) {
        err = std::string(archive) + ": " + err;
        return false;
    }
    return true;
}

static int cmd_list(const char* archive) {
    std::vector<uint8_t> plain;
    std::vector<daz_Entry> entries;
    std::string err;
    if (!load_directory(archive, plain, entries, err)) return fail(err);
    unsigned long long total = 0, packed = 0;
    printf("%10s %10s %-8s %-8s %s\n", "size", "packed", "method", "crc32", "name");
    for (const daz_Entry& e : entries) {
        printf("%10u %10u %-8s %08x %s\n", e.size, e.csize, e.method == 8 ? "deflate" : "store",
               e.crc, e.name.c_str());
        total += e.size;
        packed += e.csize;
    }
    printf("%10llu %10llu %zu members\n", total, packed, entries.size());
    return 0;
}

static int cmd_extract(const char* archive, const char* folder) {
    std::vector<uint8_t> plain;
    std::vector<daz_Entry> entries;
    std::string err;
    if (!load_directory(archive, plain, entries, err)) return fail(err);
    std::string root = folder;
    // The target folder itself may be made; everything below it is made only
    // through daz_WriteBelow.
    std::string partial;
    for (size_t i = 0; i <= root.size(); i++) {
        if (i == root.size() || root[i] == '/') {
            partial = root.substr(0, i);
            if (!partial.empty()) mkdir(partial.c_str(), 0755);
        }
    }
    // Every member is tried and every failure reported.
    int failed = 0;
    for (const daz_Entry& e : entries) {
        if (!daz_Extract(plain, e, root, err)) {
            fprintf(stderr, "daz: %s\n", err.c_str());
            failed++;
        }
    }
    if (failed) fprintf(stderr, "daz: %d of %zu members not extracted\n", failed, entries.size());
    return failed ? 1 : 0;
}

static int cmd_check(const char* archive) {
    std::vector<uint8_t> plain;
    std::vector<daz_Entry> entries;
    std::string err;
    if (!load_directory(archive, plain, entries, err)) return fail(err);
    // The engine opens files relative to its working directory.
    char full[PATH_MAX];
    if (!realpath(archive, full)) return fail(std::string("cannot resolve ") + archive);
    std::string path = full;
    size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    if (chdir(dir.c_str()) != 0) return fail("cannot enter " + dir);
    std::vector<std::string> report;
    bool ok = daz_CheckThroughEngine(path.substr(slash + 1), entries, report);
    for (const std::string& line : report) fprintf(stderr, "daz: %s\n", line.c_str());
    if (!ok) return 1;
    printf("%s: %zu members, all read back through the engine with matching CRC-32\n", archive,
           entries.size());
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "pack" && argc == 4) {
        std::string err;
        if (!daz_Pack(argv[2], argv[3], err)) return fail(err);
        return 0;
    }
    if (cmd == "list" && argc == 3) return cmd_list(argv[2]);
    if (cmd == "extract" && argc == 4) return cmd_extract(argv[2], argv[3]);
    if (cmd == "check" && argc == 3) return cmd_check(argv[2]);
    return usage();
}
