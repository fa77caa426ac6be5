// qxfile: every file the engine reads by name goes through here.
//
// A stream is a numbered chain of modules: a head (CStream), any number of
// filter modules and a device at the bottom (CdevFile). Reads, writes and text
// commands enter at the head and travel down; each module handles a call,
// transforms it or hands it on. qxfile_current_stream names the stream every
// loader reads from, so a loader never knows whether a file comes from the data
// archive or from the disk.
//
// This header also holds the engine's current directory and its path
// arithmetic, the memory file used by the picture decoder, and the two small
// filter modules of the archive stream: the descrambler and the read-progress
// hook. The zip module is in file/qxfile_zip.h, the platform functions in
// file/qxfile_drv.h.
//
// Everything here runs on the main thread; modules keep their state in
// themselves, never in globals, because reads nest (a progress callback may read
// another stream while a read is in progress).
#pragma once
#include <cstdint>

// Stream ids: 0 is the plain file stream, 1 and up are opened streams. As the
// first argument of qxfile_OpenStream two further values are kinds.
typedef int qxfile_eSTREAM;
enum {
    qxfile_STREAM_FILE = 0,        // the plain file stream, never closed
    qxfile_STREAM_ZIPFILE = 10000, // opens a zip archive file as a new stream
    qxfile_STREAM_NONE = 10001,    // opens nothing
};

// Path kinds of qxfile_GetPath.
typedef int qxfile_ePATH;
enum {
    qxfile_PATH_CURDIR = 0,  // a copy of the current directory
    qxfile_PATH_BASE = 1,    // "/"
    qxfile_PATH_APPNAME = 2, // the program's own name
};

// Size of every path buffer of this library (including the terminating zero).
enum { qxfile_MAX_PATH = 260 };

// The largest file qxfile_LoadToMem accepts (256 MiB): a damaged archive that
// declares a huge size fails before anything that large is allocated.
enum { qxfile_LOADTOMEM_MAX = 256 * 1024 * 1024 };

// Result codes of the stream functions (0 is success).
enum {
    qxfile_ERR_CLOSE_FILESTREAM = 518, // stream 0 cannot be closed
    qxfile_ERR_CLOSE_RANGE = 520,      // id outside the table
    qxfile_ERR_CLOSE_EMPTY = 522,      // id not open
    qxfile_ERR_PUSH_RANGE = 629,
    qxfile_ERR_PUSH_EMPTY = 631,
    qxfile_ERR_IOCTL_RANGE = 642,
    qxfile_ERR_IOCTL_EMPTY = 644,
    qxfile_ERR_READ_RANGE = 652,
    qxfile_ERR_READ_EMPTY = 654,
    qxfile_ERR_FILESIZE = 136, // the device could not measure its file
};

// Options of CStream::push.
enum eStreamOptions {
    STREAM_PUSH_TOP = 0,  // on top of every module
    STREAM_PUSH_BASE = 1, // directly above the base module, below every module pushed before
};

// The seek commands carry their signed offset in the pointer argument.
inline void* qxfile_SeekArg(int offset) { return (void*)(intptr_t)offset; }

// Base of all modules. Without a module below, read, write and ioCtl return -1.
class CStreamModule {
public:
    CStreamModule();
    virtual ~CStreamModule(); // unlinks the module from its chain
    virtual int read(void* buf, int len);
    virtual int write(void* buf, int len);
    // Text commands: "OPEN", "CLOSE", "EXIST", "FILESIZE", "SEEK_SET",
    // "SEEK_CUR", "SEEK_END", "FTELL". For the seek commands arg is the offset
    // (qxfile_SeekArg); for "FILESIZE" an int*; for "OPEN" and "EXIST" the name.
    virtual int ioCtl(const char* cmd, void* arg);
    // A new, unlinked module of the same kind, or null when the module cannot be
    // carried over to a cloned stream.
    virtual CStreamModule* Clone();

    CStreamModule* Next() const { return m_next; } // towards the device
    CStreamModule* Prev() const { return m_prev; } // towards the head
    // Unlinks the module from wherever it is, then inserts it between prev and
    // next (either may be null).
    void link(CStreamModule* prev, CStreamModule* next);
    // Joins the neighbours to each other and clears both links.
    void unlink();

    CStreamModule(const CStreamModule&) = delete;
    CStreamModule& operator=(const CStreamModule&) = delete;

protected:
    CStreamModule* m_next;
    CStreamModule* m_prev;
};

// The head of a stream. Its next link is the top module; the base module is the
// one above which option 1 inserts (initially the device).
class CStream : public CStreamModule {
public:
    explicit CStream(CStreamModule* device);
    ~CStream() override;
    int read(void* buf, int len) override;
    int write(void* buf, int len) override;
    int ioCtl(const char* cmd, void* arg) override; // -1 for a null cmd or no module
    // A new head over clones of the modules, in the same order; null without a
    // base. Modules whose Clone returns null are left out.
    CStreamModule* Clone() override;

    // m, or null when m is null, already linked, or option is neither 0 nor 1.
    CStreamModule* push(CStreamModule* m, eStreamOptions option);
    // Removes m (the top module when m is null) and returns it, or null when it
    // is not in the chain. The module is unlinked, not deleted.
    CStreamModule* pop(CStreamModule* m = nullptr);

    CStreamModule* Top() const { return m_next; }
    CStreamModule* Base();

private:
    CStreamModule* m_base;
};

// The device: a file of the platform's file system, opened by "OPEN" from the
// base directory. It does not write.
class CdevFile : public CStreamModule {
public:
    CdevFile();
    ~CdevFile() override;
    int read(void* buf, int len) override;
    int write(void* buf, int len) override; // always -1
    int ioCtl(const char* cmd, void* arg) override;
    // A new device that reopens the same name from its start (unopened when
    // this one has no name).
    CStreamModule* Clone() override;

    const char* GetName() const { return m_name; }

private:
    void Close();
    char* m_name;   // heap copy, null when closed
    void* m_handle; // platform file handle, null when closed
};

// Undoes the scrambling of the data archive: every byte at archive offset p is
// combined (exclusive or) with key byte p mod key length. Pushed with option 1
// between the zip module and the archive file. The same operation scrambles.
class CDecoderModule : public CStreamModule {
public:
    CDecoderModule();
    ~CDecoderModule() override;
    // Stores a copy of the zero-terminated key (replacing any previous one).
    void SetMagic(const char* key);
    int read(void* buf, int n) override;
    int ioCtl(const char* cmd, void* arg) override;
    CStreamModule* Clone() override; // same key, same position

    int GetPosition() const { return m_position; }
    const char* GetMagic() const { return m_key; }

private:
    void DropKey();
    int m_position;       // archive offset of the next byte from below
    char* m_key;          // heap copy, null until SetMagic
    int m_keylen;         // without the terminator
    unsigned char* m_run; // the key repeated, so a whole run is combined in one pass
    int m_runlen;
};

// Reports reading progress: cuts each read into blocks of blocksize bytes and
// calls the callback after each block with (last name opened, bytes delivered
// since construction, count of "OPEN" commands, percent of this read, user).
class CReadHookModule : public CStreamModule {
public:
    typedef int (*Callback)(char* name, int total, int count, int percent, void* user);
    CReadHookModule(int blocksize, Callback callback, void* user);
    ~CReadHookModule() override; // frees the name and unlinks: deleting removes the hook
    int read(void* buf, int n) override;
    int ioCtl(const char* cmd, void* arg) override;
    CStreamModule* Clone() override; // null: a cloned stream does not carry the hook

    void SetBlockSize(int blocksize) { m_blocksize = blocksize; }
    int GetBlockSize() const { return m_blocksize; }
    int GetOpenCount() const { return m_opencount; }
    int GetTotal() const { return m_total; }
    const char* GetName() const { return m_name; }

private:
    int m_blocksize;
    int m_opencount;
    int m_total;
    Callback m_callback;
    void* m_user;
    char* m_name;
};

// A memory file over a block (normally one from qxfile_LoadToMem).
struct qxfile_sMAPFILE {
    char* start;
    char* end; // one past the last byte
    char* current;
};

// The stream every named file is loaded from; 0 (the plain file stream) at start.
extern qxfile_eSTREAM qxfile_current_stream;

// Stream functions. Ids are range-checked first; the codes are the
// qxfile_ERR_ values above.
int qxfile_OpenStream(qxfile_eSTREAM kind, const char* name); // new id, 0 on failure
int qxfile_CloseStream(qxfile_eSTREAM id);
int qxfile_ReadStream(qxfile_eSTREAM id, void* buf, int len);
int qxfile_PushModule(qxfile_eSTREAM id, CStreamModule* module, int option);
int qxfile_IoCtlStream(qxfile_eSTREAM id, const char* cmd, void* arg);
// The stream's head, or null for a free or invalid id.
CStream* qxfile_GetStream(qxfile_eSTREAM id);

// The whole file name (resolved against the current directory) from the
// current stream, as one malloc'ed block with a zero byte appended; size (may be
// null) receives the length without the zero. Null on failure. Free with free().
char* qxfile_LoadToMem(const char* name, int* size);
// The same; *checked (may be null) says whether the stream has checked every
// byte against a checksum of its own (an archive member's CRC-32 answers
// "CRCOK" with 0), so that a decoder may leave out a check over the same bytes.
char* qxfile_LoadToMemChecked(const char* name, int* size, bool* checked);
// 1 if the current stream answers "EXIST" for name with 0, else 0. The zip
// module does not answer "EXIST", so this is 0 while the archive is current.
int qxfile_IsFileExisting(const char* name);

// Paths. Every result is a text in a static buffer of qxfile_MAX_PATH bytes,
// valid until the next call of the same function.
char* qxfile_SetCurDir(const char* path); // returns the new current directory
char* qxfile_GetFullPath(const char* name);
char* qxfile_GetRelBasePath(const char* name);
char* qxfile_SimplifyPath(const char* path);
char* qxfile_GetPath(qxfile_ePATH kind);

// Numbered files: the last run of 2 to 5 digits in name. prefix and suffix (may
// be null) must hold strlen(name) + 1 bytes. 1 when split, else 0.
int qxfile_SplitSequence(const char* name, int* number, int* digits, char* prefix, char* suffix);
// The name of the n-th file after first: anim/walk0001.png, 2 -> anim/walk0003.png.
char* qxfile_GetSequencePath(const char* first, int n);

// Copies min(size * count, bytes left) bytes, advances, returns the bytes copied.
long qxfile_fread(void* dst, long size, long count, qxfile_sMAPFILE* f);
