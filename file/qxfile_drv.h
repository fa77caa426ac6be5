// The platform half of qxfile: plain files and the program's paths. Declared
// here, implemented in drv/ (drv_file.cpp, drv_path.cpp for every platform;
// the atomic save in drv_filesave_posix.cpp and drv/desktop/drv_filesave.cpp).
#pragma once

#include <cstdio>
#include <string>

// The platform base directory: empty until the first file access, then the
// process's working directory followed by "/". Every plain file is opened
// relative to it.
extern char base_path[260];

// dst of drv_fileio_makepath must hold this many bytes.
enum { DRV_FILE_MAXPATH = 520 };

void* drv_fileopen(const char* name, int write);   // null on failure; regular files only
int drv_fileexist(const char* name);               // 0 if it can be opened for reading, else -1
int drv_fileread(void* buf, int len, void* handle); // bytes read
int drv_filewrite(void* buf, int len, void* handle); // -1: the device does not write
int drv_fileclose(void* handle);
int drv_filesize(void* handle);                    // -1 when it cannot be measured
int drv_fileseek(void* handle, int offset, int whence); // whence 0 start, 1 current, 2 end
int drv_fileftell(void* handle);
void drv_fileio_makepath(char* dst, const char* name);

// Both write their label and result to the debug log; "\" becomes "/".
int drv_path_app_dir(char* dst, int size);  // working directory + "/"
int drv_path_app_name(char* dst, int size); // app_name

// Atomic replacement of a file written by the C library (the settings file):
// written to a temporary file, brought to storage, then put in place in one
// step, so that a crash leaves the old file or the new one, never a part.
// The file a path names after following its symbolic links (a chain of them
// too, up to a limit); the path itself when it is no link, cannot be read or
// the platform has no links. A link's relative target is taken from the
// link's folder. The target need not exist yet.
std::string drv_file_LinkTarget(const char* path);
// Flushes a written stream and brings its file to storage; false on failure.
bool drv_file_Sync(FILE* f);
// Replaces target by the finished file tmp in one step (and brings the new
// directory entry to storage where the platform allows); false on failure.
bool drv_file_Replace(const char* tmp, const char* target);
