// The input library: key name table, keyboard and mouse devices and the
// qxinput_ functions over the device list. See input/qxinput.h.
//
// Portable: raw input arrives only through a device's qxinput_sDRIVER table
// (normally the platform's drv_input_ functions). Events live in each device's
// fixed pool of 16 records, so an update never allocates once the event list
// has had its first growth.
#include "input/qxinput.h"

#include <cstdio>
#include <cstring>

#include "gfx/qxgfx.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"

// One byte per key code, 1 while the key is down. The keyboard's Update compares the new states
// with this table to find changes, so clearing it while a key is held makes the next update report
// that key as pressed again.
unsigned char qxinput_Keys[256];
// Indexed by key code and shared by all keyboard devices. In history, bit 0 stands for the current
// update and is set only when the key went down in it.
qxinput_sKEYNAME st_EventKeynames[256];
// Owns its devices: qxinput_Init and qxinput_Exit delete what they take out. List order matters,
// since the functions without a device name ask the keyboard first, then the mouse.
queue<input_Device> st_input_devices;

int qxinput_MouseX, qxinput_MouseY, qxinput_MouseZ;
int qxinput_MouseRelX, qxinput_MouseRelY, qxinput_MouseRelZ;
unsigned char qxinput_MouseBtn1, qxinput_MouseBtn2, qxinput_MouseBtn3, qxinput_MouseBtn4,
    qxinput_MouseBtn5, qxinput_MouseBtn6, qxinput_MouseBtn7, qxinput_MouseBtn8;

// Raw button bytes of the last update, the 11 motion occurrence histories
// (0 "Mousecoords", 1 "Move", 2..10 the axis events in id order) and the last
// position.
static unsigned char st_ButtonStates[16];
// Shifted after the motion events are written. A single movement thus has state 1 in its event,
// but GetState, called after that update, finds it as 2.
static uint32_t st_MotionStates[11];
// These start at 0, so the first update of a new mouse reports the whole position as movement: a
// pointer at (300, 200) gives relative values 300 and 200.
static int st_last_x, st_last_y, st_last_z;

// Lets the loops reach the eight separate globals by button number. Each global is an 8-bit
// history, so a sample drops out after eight further updates.
static unsigned char* const mouse_buttons[8] = {
    &qxinput_MouseBtn1, &qxinput_MouseBtn2, &qxinput_MouseBtn3, &qxinput_MouseBtn4,
    &qxinput_MouseBtn5, &qxinput_MouseBtn6, &qxinput_MouseBtn7, &qxinput_MouseBtn8,
};

const qxinput_sDRIVER qxinput_platform_driver = {
    drv_input_keyboard_GetKeyStates,
    drv_input_keyboard_GetInput,
    drv_input_mouse_GetPosition,
    drv_input_mouse_GetButtonStates,
};

// ---------------------------------------------------------------- key names

struct named_key {
    int code;
    const char* name;
    int character;
};

// Entries that replace the default "Key %c" names. A character of 0 marks a key that has no
// character of its own.
static const named_key named_keys[] = {
    {160, "F1", 0},           {161, "F2", 0},           {162, "F3", 0},
    {163, "F4", 0},           {164, "F5", 0},           {165, "F6", 0},
    {166, "F7", 0},           {167, "F8", 0},           {168, "F9", 0},
    {169, "F10", 0},          {170, "F11", 0},          {172, "F12", 0},
    {176, "CursorUp", 0},     {177, "CursorLeft", 0},   {178, "CursorRight", 0},
    {179, "CursorDown", 0},   {180, "PageUp", 0},       {181, "PageDown", 0},
    {184, "Insert", 0},       {185, "Delete", 0},       {186, "Home", 0},
    {187, "End", 0},          {188, "NumpadEnter", 10}, {189, "Numpad+", 43},
    {190, "Numpad-", 45},     {191, "Numpad:", 58},     {192, "Numpad*", 42},
    {193, "Numpad.", 46},     {197, "Numpad0", 48},     {198, "Numpad1", 49},
    {199, "Numpad2", 50},     {200, "Numpad3", 51},     {201, "Numpad4", 52},
    {202, "Numpad5", 53},     {203, "Numpad6", 54},     {204, "Numpad7", 55},
    {205, "Numpad8", 56},     {206, "Numpad9", 57},     {207, "ShiftLeft", 0},
    {208, "ShiftRight", 0},   {209, "ControlLeft", 0},  {210, "ControlRight", 0},
    {211, "Sysrequest", 0},   {212, "Capital", 0},      {213, "Numlock", 0},
    {215, "ScrollLock", 0},   {216, "AltLeft", 0},      {217, "AltRight", 0},
    {218, "WinkeyLeft", 0},   {219, "WinkeyRight", 0},  {253, "AppMenuKey", 0},
    {255, "Escape", 0},
};

// Storage of the "Key %c" names: 4 letters, the byte, the terminator.
static char key_names[256][8];

// Gives each of the 256 codes a default first and then overrides the special keys, so no name is
// left null; GetEventId passes them to strcmp unchecked.
static void build_key_names() {
    for (int c = 0; c < 256; c++) {
        // Code 65 becomes "Key A". Code 0 puts its terminator right after the space, so that name
        // reads as "Key ".
        snprintf(key_names[c], sizeof key_names[c], "Key %c", c);
        st_EventKeynames[c].name = key_names[c];
        st_EventKeynames[c].character = c;
        st_EventKeynames[c].history = 0;
    }
    // Code 171 has no name of its own: F1 to F11 are 160 to 170, F12 is 172.
    for (const named_key& k : named_keys) {
        // The cast only drops const: these names are string literals and must not be written
        // through.
        st_EventKeynames[k.code].name = (char*)k.name;
        st_EventKeynames[k.code].character = k.character;
    }
}

// ---------------------------------------------------------------- device base

input_Device::input_Device(const qxinput_sDRIVER* driver)
    : m_driver(driver ? driver : &qxinput_platform_driver) {
    memset(m_pool, 0, sizeof m_pool);
    memset(&m_state, 0, sizeof m_state);
}

input_Device::~input_Device() {}

// Hands out the events in the order they were added and leaves them in the list, so ResetEvent can
// replay them. The record lies in the device's pool and is overwritten once a later update reuses
// its slot.
qxinput_sEVENT* input_Device::GetEvent() {
    if (m_readindex >= m_events.Count()) return nullptr;
    return m_events[m_readindex++];
}

void input_Device::ResetEvent() { m_readindex = 0; }

void input_Device::ClearEvent() {
    // Each GetBack takes one pointer off the list. Nothing is freed, as the records belong to
    // m_pool.
    while (m_events.GetBack()) {
    }
    m_readindex = 0;
}

// The base answers, 0 and null, mean "not known here" and let the library functions go on to the
// next device.
int input_Device::GetEventId(const char*) { return 0; }
const char* input_Device::GetEventName(int) { return nullptr; }

void input_Device::BeginUpdate() {
    ClearEvent();
    // Pool slots are given back only here. ClearEvent empties the list but keeps m_poolindex, so
    // events added after it use the slots that remain.
    m_poolindex = 0;
}

// Returns null once the update's pool is used up, so callers must check before filling in the
// rest.
qxinput_sEVENT* input_Device::AddEvent(int id, const char* name) {
    if (m_poolindex >= QXINPUT_POOLSIZE) return nullptr;
    qxinput_sEVENT* e = &m_pool[m_poolindex++];
    // Slots are reused, so old contents must go: key events never set x, y and z, and mouse events
    // never set kind.
    memset(e, 0, sizeof *e);
    e->id = id;
    e->device = GetName();
    e->name = name;
    m_events.PutBack(e);
    return e;
}

// ---------------------------------------------------------------- keyboard

input_KeyboardDevice::input_KeyboardDevice(const qxinput_sDRIVER* driver) : input_Device(driver) {
    build_key_names();
    memset(qxinput_Keys, 0, sizeof qxinput_Keys);
}

// Fills the device's single m_state record, which the next GetState call overwrites. It is not
// part of the event list and takes no pool slot.
qxinput_sEVENT* input_KeyboardDevice::GetState(int code) {
    const qxinput_sKEYNAME& k = st_EventKeynames[code & 0xFF];
    memset(&m_state, 0, sizeof m_state);
    m_state.id = code;
    m_state.kind = QXINPUT_KIND_KEY;
    m_state.device = GetName();
    m_state.name = k.name;
    m_state.state = k.history;
    m_state.character = k.character;
    return &m_state;
}

// Exact, case-sensitive search. The result 0 means not found, which is also what the name of code
// 0 gives.
int input_KeyboardDevice::GetEventId(const char* name) {
    if (!name) return 0;
    for (int c = 0; c < 256; c++)
        if (strcmp(st_EventKeynames[c].name, name) == 0) return c;
    return 0;
}

const char* input_KeyboardDevice::GetEventName(int code) { return st_EventKeynames[code & 0xFF].name; }

void input_KeyboardDevice::Update() {
    BeginUpdate();

    unsigned char states[256];
    // states is not cleared beforehand, so the driver has to fill all 256 entries.
    m_driver->GetKeyStates(states, 256);

    for (int c = 0; c < 256; c++) {
        qxinput_sKEYNAME& k = st_EventKeynames[c];
        // Every key's history ages by one bit per update, changed or not. A key pressed and then
        // held reads 1, 2, 4; if it is released in the third update, that event carries 4. Bit 0
        // therefore tells a press from a release.
        k.history <<= 1;
        unsigned char down = states[c] ? 1 : 0;
        // Only changes raise events; a held key is not repeated.
        if (down == (qxinput_Keys[c] ? 1 : 0)) continue;
        if (down) k.history |= 1;
        qxinput_sEVENT* e = AddEvent(c, k.name);
        if (!e) continue;  // pool used up: the table below still gets every key
        e->kind = QXINPUT_KIND_KEY;
        e->state = k.history;
        e->character = k.character;
    }
    // Stored even for keys whose event found no slot, so such a change is not raised again by the
    // next update.
    for (int c = 0; c < 256; c++) qxinput_Keys[c] = states[c] ? 1 : 0;

    unsigned char text[64];
    // An empty string to start with, so a driver that writes nothing yields no characters.
    text[0] = 0;
    m_driver->GetInput(text, (int)sizeof text);
    text[sizeof text - 1] = 0;
    for (const unsigned char* p = text; *p; p++) {
        // Typed characters follow the key events and share their pool. The id is the character's
        // byte, so kind is what separates these from key events.
        qxinput_sEVENT* e = AddEvent(*p, st_EventKeynames[*p].name);
        if (!e) break;
        e->kind = QXINPUT_KIND_CHARACTER;
        e->state = 1;
        e->character = *p;
    }
}

// ---------------------------------------------------------------- mouse

struct mouse_event_name {
    int id;
    const char* name;
};

// The axis ids 768 to 776 must stay consecutive, as they are turned into indexes of
// st_MotionStates by subtraction.
static const mouse_event_name mouse_names[] = {
    {257, "Move"},          {258, "Mousecoords"},   {512, "Mousebutton1"}, {513, "Mousebutton2"},
    {514, "Mousebutton3"},  {515, "Mousebutton4"},  {516, "Mousebutton5"}, {517, "Mousebutton6"},
    {518, "Mousebutton7"},  {519, "Mousebutton8"},  {768, "X-Axis"},      {769, "X-Axis-Plus"},
    {770, "X-Axis-Minus"},  {771, "Y-Axis"},        {772, "Y-Axis-Plus"},  {773, "Y-Axis-Minus"},
    {774, "Z-Axis"},        {775, "Z-Axis-Plus"},   {776, "Z-Axis-Minus"},
};

static const char* mouse_name(int id) {
    for (const mouse_event_name& m : mouse_names)
        if (m.id == id) return m.name;
    return nullptr;
}

// Declared ahead for the constructor below; the body stands with the library functions.
static void reset_mouse_state();

// The histories and the last position are library-wide; a new mouse starts
// them afresh (the position globals stay, the pointer may have set them).
input_MouseDevice::input_MouseDevice(const qxinput_sDRIVER* driver) : input_Device(driver) {
    reset_mouse_state();
}

int input_MouseDevice::GetEventId(const char* name) {
    if (!name) return 0;
    // "Move" is named but never raised; asking for it means the pointer's
    // horizontal motion.
    if (strcmp(name, "Move") == 0) return QXINPUT_MOUSE_XAXIS;
    for (const mouse_event_name& m : mouse_names)
        if (strcmp(m.name, name) == 0) return m.id;
    return 0;
}

const char* input_MouseDevice::GetEventName(int id) { return mouse_name(id); }

// Coordinates and buttons report the absolute position in x, y and z, axis ids the last relative
// movement. Other ids, "Move" (257) among them, give null.
qxinput_sEVENT* input_MouseDevice::GetState(int id) {
    memset(&m_state, 0, sizeof m_state);
    m_state.id = id;
    m_state.device = GetName();
    if (id == QXINPUT_MOUSE_COORDS) {
        m_state.state = st_MotionStates[0];
        m_state.x = qxinput_MouseX;
        m_state.y = qxinput_MouseY;
        m_state.z = qxinput_MouseZ;
    } else if (id >= QXINPUT_MOUSE_BUTTON1 && id < QXINPUT_MOUSE_BUTTON1 + 8) {
        m_state.state = *mouse_buttons[id - QXINPUT_MOUSE_BUTTON1];
        m_state.x = qxinput_MouseX;
        m_state.y = qxinput_MouseY;
        m_state.z = qxinput_MouseZ;
    } else if (id >= QXINPUT_MOUSE_XAXIS && id <= QXINPUT_MOUSE_ZMINUS) {
        // Slots 0 and 1 come before the axes: id 768 reads slot 2 and id 776 slot 10.
        m_state.state = st_MotionStates[2 + id - QXINPUT_MOUSE_XAXIS];
        m_state.x = qxinput_MouseRelX;
        m_state.y = qxinput_MouseRelY;
        m_state.z = qxinput_MouseRelZ;
    } else {
        return nullptr;
    }
    m_state.name = mouse_name(id);
    return &m_state;
}

void input_MouseDevice::AddMotion(int id, int rel_x, int rel_y, int rel_z) {
    uint32_t& history = st_MotionStates[2 + id - QXINPUT_MOUSE_XAXIS];
    // Set before asking for a slot, so the history records the movement even when no event can be
    // added.
    history |= 1;
    qxinput_sEVENT* e = AddEvent(id, mouse_name(id));
    if (!e) return;
    e->state = history;
    e->x = rel_x;
    e->y = rel_y;
    e->z = rel_z;
}

// The lower bound is tested last and wins: with size 640, 700 becomes 639 and -5 becomes 0, while
// a size of 0 gives 0 rather than -1.
static int clamp_to(int v, int size) {
    if (v > size - 1) v = size - 1;
    if (v < 0) v = 0;
    return v;
}

void input_MouseDevice::Update() {
    BeginUpdate();

    int pos[3] = {0, 0, 0};
    m_driver->GetPosition(pos);
    int x = clamp_to(pos[0], qxgfx_displaywidth);
    int y = clamp_to(pos[1], qxgfx_displayheight);
    int z = clamp_to(pos[2], qxgfx_displaywidth);
    // Differences of clamped positions, so pushing against the edge is no movement: at width 640
    // with last x 639, a raw 700 gives rx 0.
    int rx = x - st_last_x, ry = y - st_last_y, rz = z - st_last_z;
    qxinput_MouseX = x;
    qxinput_MouseY = y;
    qxinput_MouseZ = z;
    qxinput_MouseRelX = rx;
    qxinput_MouseRelY = ry;
    qxinput_MouseRelZ = rz;

    if (rx != 0 || ry != 0) {
        if (rx != 0) {
            // Each moved axis raises its general event and then the one for its direction, both
            // with all three differences. An update adds at most 7 motion and 8 button events, 15
            // of the pool's 16.
            AddMotion(QXINPUT_MOUSE_XAXIS, rx, ry, rz);
            AddMotion(rx < 0 ? QXINPUT_MOUSE_XMINUS : QXINPUT_MOUSE_XPLUS, rx, ry, rz);
        }
        if (ry != 0) {
            AddMotion(QXINPUT_MOUSE_YAXIS, rx, ry, rz);
            AddMotion(ry < 0 ? QXINPUT_MOUSE_YMINUS : QXINPUT_MOUSE_YPLUS, rx, ry, rz);
        }
        if (rz != 0) {
            AddMotion(QXINPUT_MOUSE_ZAXIS, rx, ry, rz);
            AddMotion(rz < 0 ? QXINPUT_MOUSE_ZMINUS : QXINPUT_MOUSE_ZPLUS, rx, ry, rz);
        }
        // Comes after the axis events and, unlike them, carries the absolute position.
        st_MotionStates[0] |= 1;
        qxinput_sEVENT* e = AddEvent(QXINPUT_MOUSE_COORDS, mouse_name(QXINPUT_MOUSE_COORDS));
        if (e) {
            e->state = st_MotionStates[0];
            e->x = x;
            e->y = y;
            e->z = z;
        }
    }
    st_last_x = x;
    st_last_y = y;
    st_last_z = z;
    // Must follow the events above, which need this update's movement in bit 0.
    for (uint32_t& h : st_MotionStates) h <<= 1;

    unsigned char raw[16];
    // All 16 bytes must be filled by the driver: raw is not cleared, and the whole block is kept
    // below.
    m_driver->GetButtonStates(raw, 16);
    // Unlike a key's history, a button's gets a 1 in every update that finds it down: pressed and
    // held it reads 1, 3, 7, and the release event then carries 14.
    for (int b = 0; b < 8; b++) {
        unsigned char down = raw[b] ? 1 : 0;
        *mouse_buttons[b] = (unsigned char)((*mouse_buttons[b] << 1) | down);
        if (down == (st_ButtonStates[b] ? 1 : 0)) continue;
        qxinput_sEVENT* e = AddEvent(QXINPUT_MOUSE_BUTTON1 + b, mouse_name(QXINPUT_MOUSE_BUTTON1 + b));
        if (!e) continue;
        e->state = *mouse_buttons[b];
        e->x = x;
        e->y = y;
        e->z = z;
    }
    // Kept for the next comparison and for Release, which finds the held buttons here.
    memcpy(st_ButtonStates, raw, sizeof st_ButtonStates);
}

// Reports held buttons as released without asking the driver. The events are appended to the
// current list, as BeginUpdate is not called. A button still physically down then counts as a new
// press in the next Update.
void input_MouseDevice::Release() {
    for (int b = 0; b < 8; b++) {
        if (!st_ButtonStates[b]) continue;
        *mouse_buttons[b] = (unsigned char)(*mouse_buttons[b] << 1);
        // Cleared before the slot is requested, so the button counts as released even if the pool
        // is full.
        st_ButtonStates[b] = 0;
        qxinput_sEVENT* e = AddEvent(QXINPUT_MOUSE_BUTTON1 + b, mouse_name(QXINPUT_MOUSE_BUTTON1 + b));
        if (!e) continue;
        e->state = *mouse_buttons[b];
        e->x = qxinput_MouseX;
        e->y = qxinput_MouseY;
        e->z = qxinput_MouseZ;
    }
}

// ---------------------------------------------------------------- library

static input_Device* find_device(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < st_input_devices.Count(); i++) {
        input_Device* d = st_input_devices[i];
        if (strcmp(d->GetName(), name) == 0) return d;
    }
    return nullptr;
}

// Also clears st_ButtonStates, so a button already down when the mouse is created raises a press
// in its first update.
static void reset_mouse_state() {
    memset(st_ButtonStates, 0, sizeof st_ButtonStates);
    memset(st_MotionStates, 0, sizeof st_MotionStates);
    st_last_x = st_last_y = st_last_z = 0;
    for (unsigned char* b : mouse_buttons) *b = 0;
    qxinput_MouseRelX = qxinput_MouseRelY = qxinput_MouseRelZ = 0;
}

void qxinput_Init(void* arg) {
    drv_input_Init(arg);
    // A second Init replaces the devices instead of listing them twice.
    while (input_Device* d = st_input_devices.GetBack()) delete d;
    // Both devices use the platform driver, as no table is passed. The keyboard goes in first and
    // is therefore asked first.
    st_input_devices.PutBack(new input_KeyboardDevice());
    st_input_devices.PutBack(new input_MouseDevice());
}

void qxinput_Exit() {
    drv_input_Exit();
    while (input_Device* d = st_input_devices.GetBack()) delete d;
}

// The event lists are filled by qxinput_UpdateDevices, not here.
void qxinput_Update() { drv_input_Update(); }

void qxinput_UpdateDevices() {
    // Each device drops its previous events first, so anything unread is lost with this call.
    for (int i = 0; i < st_input_devices.Count(); i++) st_input_devices[i]->Update();
}

void qxinput_Poll() {}

// Empties the keyboard's list before turning to the mouse, so events of the two devices do not
// come in the order they happened.
qxinput_sEVENT* qxinput_GetEvent() {
    for (int i = 0; i < st_input_devices.Count(); i++)
        if (qxinput_sEVENT* e = st_input_devices[i]->GetEvent()) return e;
    return nullptr;
}

// Uses the same read position as the version without a name: an event read through one is not
// returned by the other until ResetEvent.
qxinput_sEVENT* qxinput_GetEvent(const char* device) {
    input_Device* d = find_device(device);
    return d ? d->GetEvent() : nullptr;
}

void qxinput_ResetEvent() {
    for (int i = 0; i < st_input_devices.Count(); i++) st_input_devices[i]->ResetEvent();
}

void qxinput_ResetEvent(const char* device) {
    if (input_Device* d = find_device(device)) d->ResetEvent();
}

void qxinput_ClearEvent() {
    for (int i = 0; i < st_input_devices.Count(); i++) st_input_devices[i]->ClearEvent();
}

void qxinput_ClearEvent(const char* device) {
    if (input_Device* d = find_device(device)) d->ClearEvent();
}

qxinput_sEVENT* qxinput_GetState(int id, const char* device) {
    if (device) {
        // An unknown device name gives null; the other devices are not tried instead.
        input_Device* d = find_device(device);
        return d ? d->GetState(id) : nullptr;
    }
    for (int i = 0; i < st_input_devices.Count(); i++)
        if (qxinput_sEVENT* e = st_input_devices[i]->GetState(id)) return e;
    return nullptr;
}

int qxinput_GetEventId(const char* name) {
    // An id of 0 counts as not found and moves the search on: "Mousebutton1" gets 0 from the
    // keyboard and 512 from the mouse.
    for (int i = 0; i < st_input_devices.Count(); i++)
        if (int id = st_input_devices[i]->GetEventId(name)) return id;
    return 0;
}

const char* qxinput_GetEventName(int id) {
    for (int i = 0; i < st_input_devices.Count(); i++)
        if (const char* n = st_input_devices[i]->GetEventName(id)) return n;
    return nullptr;
}

void qxinput_Release() {
    // Release events of the mouse join its current list and can be read until the next
    // qxinput_UpdateDevices, even if the list had already been read to its end.
    for (int i = 0; i < st_input_devices.Count(); i++) st_input_devices[i]->Release();
}

void qxinput_Release(const char* device) {
    if (input_Device* d = find_device(device)) d->Release();
}

void qxinput_Restore() {
    for (int i = 0; i < st_input_devices.Count(); i++) st_input_devices[i]->Restore();
}
