// The platform half of qxfile: plain files and the program's paths. Declared
// here, implemented per platform in drv/ (drv_file*.cpp, drv_path*.cpp).
#pragma once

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
