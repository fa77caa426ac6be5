// Streams: the module chain, the plain file device, the stream table and whole
// file loading. Paths are in qxfile_path.cpp, the descrambler and the read hook
// in qxfile_modules.cpp, the zip module in qxfile_zip.cpp.
//
// Nothing here touches the platform directly: the device goes through the
// drv_file functions.
#include "file/qxfile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "file/qxfile_drv.h"
#include "file/qxfile_zip.h"
#include "sys/qxdebug.h"

// ---------------------------------------------------------------------------
// CStreamModule

CStreamModule::CStreamModule() : m_next(nullptr), m_prev(nullptr) {}

// By the time this runs, a derived destructor has already finished, so the module is still in its
// chain while its own cleanup happens; deleting one in mid-chain then joins its neighbours.
CStreamModule::~CStreamModule() { unlink(); }

int CStreamModule::read(void* buf, int len) { return m_next ? m_next->read(buf, len) : -1; }

int CStreamModule::write(void* buf, int len) { return m_next ? m_next->write(buf, len) : -1; }

int CStreamModule::ioCtl(const char* cmd, void* arg) { return m_next ? m_next->ioCtl(cmd, arg) : -1; }

CStreamModule* CStreamModule::Clone() { return new CStreamModule(); }

// The neighbours are patched first because both lines still need this module's links. With both
// links cleared, a second call does nothing, so an explicit unlink followed by the destructor's is
// harmless.
void CStreamModule::unlink() {
    if (m_prev) m_prev->m_next = m_next;
    if (m_next) m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
}

// prev and next must be neighbours of each other, or the two ends of the gap to fill: only their
// links facing this module are rewritten, and whatever they pointed to before is not told.
void CStreamModule::link(CStreamModule* prev, CStreamModule* next) {
    unlink();
    m_prev = prev;
    m_next = next;
    if (prev) prev->m_next = this;
    if (next) next->m_prev = this;
}

// ---------------------------------------------------------------------------
// CStream

CStream::CStream(CStreamModule* device) : m_base(device) {
    if (device) device->link(this, nullptr);
}

// Deletes no module; only the head leaves the chain. Whoever drops a stream must pop and delete
// its modules first, as DeleteStream does.
CStream::~CStream() {}

// The base is remembered by pointer; a module deleted behind the head's back
// unlinks itself, so the base is only trusted while it is still in the chain.
CStreamModule* CStream::Base() {
    if (!m_base) return nullptr;
    CStreamModule* last = nullptr;
    for (CStreamModule* m = m_next; m; m = m->Next()) {
        if (m == m_base) return m_base;
        last = m;
    }
    // The remembered base has left the chain, so the lowest remaining module takes over the role,
    // or none if the chain is empty. The old pointer is only compared, never followed, since its
    // module may be deleted.
    m_base = last;
    return m_base;
}

int CStream::read(void* buf, int len) { return m_next ? m_next->read(buf, len) : -1; }

int CStream::write(void* buf, int len) { return m_next ? m_next->write(buf, len) : -1; }

int CStream::ioCtl(const char* cmd, void* arg) {
    if (!cmd || !m_next) return -1;
    return m_next->ioCtl(cmd, arg);
}

CStreamModule* CStream::push(CStreamModule* m, eStreamOptions option) {
    // A module with a neighbour already belongs to a chain; linking it here would pull it out of
    // that one.
    if (!m || m->Next() || m->Prev() || m == this) return nullptr;
    if (option == STREAM_PUSH_TOP) {
        m->link(this, m_next);
        return m;
    }
    if (option != STREAM_PUSH_BASE) return nullptr;
    CStreamModule* base = Base();
    if (!base) {
        // With no base to insert above, the module goes on top and becomes the base itself.
        m->link(this, m_next);
        m_base = m;
    } else {
        // The head is a module too, so base->Prev() is valid even when the base is the only one.
        // Pushing A and then B this way onto head, device gives head, A, B, device.
        m->link(base->Prev(), base);
    }
    return m;
}

CStreamModule* CStream::pop(CStreamModule* m) {
    // The base is settled before anything is unlinked, so that the comparison below uses a module
    // that is really in the chain.
    CStreamModule* base = Base();
    CStreamModule* found = nullptr;
    if (!m) {
        found = m_next;
    } else {
        for (CStreamModule* p = m_next; p; p = p->Next())
            if (p == m) {
                found = p;
                break;
            }
    }
    if (!found) return nullptr;
    // Must come before unlink, which clears the link read here. Popping the bottom module leaves
    // the stream without a base.
    if (found == base) m_base = found->Next();
    found->unlink();
    return found;
}

CStreamModule* CStream::Clone() {
    CStreamModule* base = Base();
    if (!base) return nullptr;
    CStreamModule* device = base->Clone();
    if (!device) return nullptr;
    CStream* head = new CStream(device);
    // Walking from the top and inserting each clone directly above the new base keeps the order: A
    // is placed first, then B goes between A and the base. Modules below the base are not copied.
    for (CStreamModule* p = m_next; p && p != base; p = p->Next()) {
        CStreamModule* c = p->Clone();
        if (c) head->push(c, STREAM_PUSH_BASE);
    }
    return head;
}

// ---------------------------------------------------------------------------
// CdevFile

CdevFile::CdevFile() : m_name(nullptr), m_handle(nullptr) {}

CdevFile::~CdevFile() { Close(); }

// May be called at any time, also on a closed device: the destructor, "OPEN" and "CLOSE" all rely
// on that.
void CdevFile::Close() {
    if (m_handle) drv_fileclose(m_handle);
    m_handle = nullptr;
    free(m_name);
    m_name = nullptr;
}

int CdevFile::read(void* buf, int len) {
    // A device without an open file acts as a plain module and hands the call down, which gives -1
    // at the bottom of a chain.
    if (!m_handle) return CStreamModule::read(buf, len);
    if (len <= 0) return len < 0 ? -1 : 0;
    return drv_fileread(buf, len, m_handle);
}

int CdevFile::write(void* buf, int len) { return -1; }

int CdevFile::ioCtl(const char* cmd, void* arg) {
    if (!cmd) return -1;
    if (!strcmp(cmd, "OPEN")) {
        // The previous file is closed before the new name is even looked at, so a failed "OPEN"
        // leaves the device closed. The name passed in must not be this device's own m_name, which
        // is freed here.
        Close();
        const char* name = (const char*)arg;
        if (!name) return -1;
        m_handle = drv_fileopen(name, 0);
        if (!m_handle) return -1;
        m_name = strdup(name);
        return 0;
    }
    // Needs no open file and leaves one that is open undisturbed.
    if (!strcmp(cmd, "EXIST")) {
        const char* name = (const char*)arg;
        if (!name) return -1;
        return drv_fileexist(name) == 0 ? 0 : -1;
    }
    // These commands need an open file. Without one they fall through to the base class, so
    // "CLOSE" on a closed device at the bottom of a chain returns -1.
    if (m_handle) {
        if (!strcmp(cmd, "CLOSE")) {
            Close();
            return 0;
        }
        if (!strcmp(cmd, "FILESIZE")) {
            int n = drv_filesize(m_handle);
            // This error code is positive, so callers have to test for nonzero, not for a negative
            // result.
            if (n < 0 || !arg) return qxfile_ERR_FILESIZE;
            *(int*)arg = n;
            return 0;
        }
        if (!strcmp(cmd, "SEEK_SET")) return drv_fileseek(m_handle, (int)(intptr_t)arg, 0);
        if (!strcmp(cmd, "SEEK_CUR")) return drv_fileseek(m_handle, (int)(intptr_t)arg, 1);
        if (!strcmp(cmd, "SEEK_END")) return drv_fileseek(m_handle, (int)(intptr_t)arg, 2);
        // The result is the position itself, not a status, unlike "OPEN" or "FILESIZE".
        if (!strcmp(cmd, "FTELL")) return drv_fileftell(m_handle);
    }
    return CStreamModule::ioCtl(cmd, arg);
}

CStreamModule* CdevFile::Clone() {
    CdevFile* c = new CdevFile();
    // The result is ignored: if the file cannot be reopened, the clone is still returned, just
    // unopened.
    if (m_name) c->ioCtl("OPEN", m_name);
    return c;
}

// ---------------------------------------------------------------------------
// The stream table. Ids index it; a freed id goes on a stack and is reused
// (last freed, first reused) before the table grows. Both arrays grow as the
// engine's lists do: 32 entries, then by half again.

namespace {

// Items are moved by realloc and never constructed or destroyed, so T must be a plain value such
// as a pointer or an int. The capacity goes 32, 48, 72, 108.
template <class T>
struct CGrowArray {
    T* items = nullptr;
    int count = 0;
    int capacity = 0;
    ~CGrowArray() { free(items); }
    bool Append(T v) {
        if (count >= capacity) {
            int cap = capacity == 0 ? 32 : capacity + capacity / 2;
            // The result is kept apart from items, so that on failure the old block and its
            // contents remain valid.
            T* a = (T*)realloc(items, sizeof(T) * cap);
            if (!a) {
                CDebug::__nil__("Expand queue failed");
                return false;
            }
            items = a;
            capacity = cap;
        }
        items[count++] = v;
        return true;
    }
};

// The index in streams is the stream id, and a null entry is a free id. Id 0 never enters
// free_ids, because qxfile_CloseStream refuses it.
struct CStreamTable {
    CGrowArray<CStream*> streams;
    CGrowArray<int> free_ids;
    CStreamTable() {
        // Stream 0, the plain file stream, exists from static initialisation on.
        streams.Append(new CStream(new CdevFile()));
    }
    // The streams are left to the process end, as the files they hold are.
};

// Built on the first call, so it works during static initialisation too. It is never deleted, so
// static objects destroyed at exit can still use it.
CStreamTable& table() {
    static CStreamTable* t = new CStreamTable();
    return *t;
}

// Makes sure the plain file stream exists before main, whatever the order in
// which other units' static objects use this library.
struct CStreamTableInit {
    CStreamTableInit() { table(); }
} st_init;

// Reserves an id whose entry stays null until StoreStream fills it. With only stream 0 present,
// the table grows to two entries and the result is 1. The -1 of a failed growth is caught by
// StoreStream's range check.
int GetNextStreamId() {
    CStreamTable& t = table();
    if (t.free_ids.count > 0) {
        int id = t.free_ids.items[--t.free_ids.count];
        if (id != 0) return id;
    }
    if (!t.streams.Append(nullptr)) return -1;
    return t.streams.count - 1;
}

// On false the table has not taken the stream, and the caller must still delete it.
bool StoreStream(int id, CStream* s) {
    CStreamTable& t = table();
    if (id < 0 || id >= t.streams.count) {
        CDebug::__nil__("Invalid Queue index");
        return false;
    }
    t.streams.items[id] = s;
    return true;
}

// Pops from the top down, so the device goes last. Each module is already unlinked when its
// destructor runs and can no longer reach the modules below it.
void DeleteStream(CStream* s) {
    while (CStreamModule* m = s->pop(nullptr)) delete m;
    delete s;
}

} // namespace

qxfile_eSTREAM qxfile_current_stream = 0;

CStream* qxfile_GetStream(qxfile_eSTREAM id) {
    CStreamTable& t = table();
    if (id < 0 || id >= t.streams.count) return nullptr;
    return t.streams.items[id];
}

int qxfile_OpenStream(qxfile_eSTREAM kind, const char* name) {
    if (kind == qxfile_STREAM_ZIPFILE) {
        CdevFile* dev = new CdevFile();
        // The archive is opened on the bare device, before the zip module sits above it, so this
        // "OPEN" names the archive file itself. Failure is reported as 0, which is never the id of
        // a newly opened stream.
        if (name && dev->ioCtl("OPEN", (void*)name) != 0) {
            delete dev;
            return 0;
        }
        CStream* head = new CStream(dev);
        head->push(new CModZipfile(), STREAM_PUSH_BASE);
        int id = GetNextStreamId();
        if (!StoreStream(id, head)) {
            DeleteStream(head);
            return 0;
        }
        return id;
    }
    if (kind == qxfile_STREAM_NONE || kind < 0) return 0;

    CStream* head;
    if (kind == qxfile_STREAM_FILE) {
        head = new CStream(new CdevFile());
    } else {
        // Any other kind is the id of an open stream to clone: 3 gives a new stream with copies of
        // stream 3's modules.
        CStream* src = qxfile_GetStream(kind);
        if (!src) return 0;
        head = (CStream*)src->Clone();
        if (!head) return 0;
    }
    // The stream is stored before "OPEN" is sent, so that a failure can be undone by
    // qxfile_CloseStream, which also gives the id back.
    int id = GetNextStreamId();
    if (!StoreStream(id, head)) {
        DeleteStream(head);
        return 0;
    }
    if (name && head->ioCtl("OPEN", (void*)name) != 0) {
        qxfile_CloseStream(id);
        return 0;
    }
    return id;
}

// Deletes the modules along with the head. qxfile_current_stream is left alone, so a caller
// closing the current stream must choose another one.
int qxfile_CloseStream(qxfile_eSTREAM id) {
    if (id == 0) return qxfile_ERR_CLOSE_FILESTREAM;
    CStreamTable& t = table();
    // An id outside the table or one already free must not reach the free list:
    // it would be handed out twice.
    if (id < 0 || id >= t.streams.count) {
        CDebug::__nil__("Invalid Queue index");
        return qxfile_ERR_CLOSE_RANGE;
    }
    CStream* s = t.streams.items[id];
    if (!s) return qxfile_ERR_CLOSE_EMPTY;
    DeleteStream(s);
    t.streams.items[id] = nullptr;
    // If the list cannot grow, the id is merely not reused; the stream is closed all the same.
    t.free_ids.Append(id);
    return 0;
}

int qxfile_ReadStream(qxfile_eSTREAM id, void* buf, int len) {
    CStreamTable& t = table();
    if (id < 0 || id >= t.streams.count) return qxfile_ERR_READ_RANGE;
    CStream* s = t.streams.items[id];
    if (!s) return qxfile_ERR_READ_EMPTY;
    return s->read(buf, len);
}

// A module that was pushed belongs to the stream: it must come from new, and closing the stream
// deletes it unless it is popped first.
int qxfile_PushModule(qxfile_eSTREAM id, CStreamModule* module, int option) {
    CStreamTable& t = table();
    if (id < 0 || id >= t.streams.count) return qxfile_ERR_PUSH_RANGE;
    CStream* s = t.streams.items[id];
    if (!s) return qxfile_ERR_PUSH_EMPTY;
    s->push(module, (eStreamOptions)option);
    return 0;
}

int qxfile_IoCtlStream(qxfile_eSTREAM id, const char* cmd, void* arg) {
    CStreamTable& t = table();
    if (id < 0 || id >= t.streams.count) return qxfile_ERR_IOCTL_RANGE;
    CStream* s = t.streams.items[id];
    if (!s) return qxfile_ERR_IOCTL_EMPTY;
    return s->ioCtl(cmd, arg);
}

// ---------------------------------------------------------------------------
// Whole files

char* qxfile_LoadToMem(const char* name, int* size) { return qxfile_LoadToMemChecked(name, size, nullptr); }

char* qxfile_LoadToMemChecked(const char* name, int* size, bool* checked) {
    // Cleared first, so every early return leaves it false.
    if (checked) *checked = false;
    if (!name) return nullptr;
    char path[qxfile_MAX_PATH];
    // Copied because the path functions return a static buffer that the next call overwrites, and
    // a progress callback may load another file during the read. strncpy adds no zero when the
    // name fills the buffer, hence the next line.
    strncpy(path, qxfile_GetRelBasePath(name), sizeof path - 1);
    path[sizeof path - 1] = 0;

    CStream* s = qxfile_GetStream(qxfile_current_stream);
    if (!s || s->ioCtl("OPEN", path) != 0) {
        CDebug::__nil__("qxfile_LoadToMem(): OPEN Error: %s", path);
        return nullptr;
    }
    int n = 0;
    if (s->ioCtl("FILESIZE", &n) != 0 || n < 0) {
        CDebug::__nil__("qxfile_LoadToMem(): FILESIZE Error: %s", path);
        s->ioCtl("CLOSE", nullptr);
        return nullptr;
    }
    // The extra byte holds the closing zero. An empty file therefore still gives a valid one-byte
    // block, and null always means failure.
    char* block = n <= qxfile_LOADTOMEM_MAX ? (char*)malloc((size_t)n + 1) : nullptr;
    if (!block) {
        CDebug::__nil__("qxfile_LoadToMem(): memalloc failed: %s bytes: %d", path, n);
        s->ioCtl("CLOSE", nullptr);
        return nullptr;
    }
    int got = n > 0 ? s->read(block, n) : 0;
    // A short read fails the whole load; no partial block is returned.
    if (got != n) {
        CDebug::__nil__("qxfile_LoadToMem(): ReadStream failed: %s, bytes: %d", path, got);
        free(block);
        s->ioCtl("CLOSE", nullptr);
        return nullptr;
    }
    // Asked after the last byte is read and before "CLOSE". CdevFile does not know the command, so
    // a plain file leaves this false.
    if (checked) *checked = s->ioCtl("CRCOK", nullptr) == 0;
    s->ioCtl("CLOSE", nullptr);
    block[n] = 0;
    if (size) *size = n;
    return block;
}

int qxfile_IsFileExisting(const char* name) {
    if (!name) return 0;
    CStream* s = qxfile_GetStream(qxfile_current_stream);
    if (!s) return 0;
    char path[qxfile_MAX_PATH];
    strncpy(path, qxfile_GetRelBasePath(name), sizeof path - 1);
    path[sizeof path - 1] = 0;
    // The chain's 0 for success is turned into 1 here, and any other answer into 0.
    return s->ioCtl("EXIST", path) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Memory file

long qxfile_fread(void* dst, long size, long count, qxfile_sMAPFILE* f) {
    // The result counts bytes, not items as in the C library: size 4, count 10 with 25 bytes left
    // copies 25 and returns 25, ending inside an item.
    if (!f || !f->current || !f->end || size <= 0 || count <= 0) return 0;
    long left = (long)(f->end - f->current);
    if (left <= 0) return 0;
    // Dividing first avoids overflow in the product; an oversized request becomes LONG_MAX and is
    // then cut to the bytes left.
    long want = (size > LONG_MAX / count) ? LONG_MAX : size * count;
    long n = want < left ? want : left;
    memcpy(dst, f->current, (size_t)n);
    f->current += n;
    return n;
}
