// The input library: the keyboard and mouse devices, the key name table, the
// up/down table of 256 key codes, per-device events of the latest update and
// per-key press histories. The game speaks only in key codes and key names; the
// platform layer (drv_input_, see input/qxinput_drv.h) turns whatever the
// machine has (console buttons, a PC keyboard, a recorded input file) into them.
//
// Portable: no platform header, no platform macro. Main thread only. An update
// allocates nothing once the event lists have grown for the first time.
#pragma once
#include <cstdint>

#include "util/queue.h"

// One entry of the key name table.
struct qxinput_sKEYNAME {
    char* name;
    int32_t character;
    uint32_t history;  // bit n: the key went down n updates ago
};

// An event, and the state record GetState fills.
struct qxinput_sEVENT {
    int32_t id;
    int32_t kind;  // 0, or QXINPUT_KIND_CHARACTER for a typed character
    const char* device;
    const char* name;
    uint32_t state;
    int32_t character;
    int32_t x, y, z;
};

enum {
    QXINPUT_KIND_KEY = 0,
    QXINPUT_KIND_CHARACTER = 0x1000,
    QXINPUT_POOLSIZE = 16,  // events per device and update; the rest are dropped
};

// Mouse event ids.
enum {
    QXINPUT_MOUSE_MOVE = 257,
    QXINPUT_MOUSE_COORDS = 258,
    QXINPUT_MOUSE_BUTTON1 = 512,  // ... 519 for button 8
    QXINPUT_MOUSE_XAXIS = 768,
    QXINPUT_MOUSE_XPLUS = 769,
    QXINPUT_MOUSE_XMINUS = 770,
    QXINPUT_MOUSE_YAXIS = 771,
    QXINPUT_MOUSE_YPLUS = 772,
    QXINPUT_MOUSE_YMINUS = 773,
    QXINPUT_MOUSE_ZAXIS = 774,
    QXINPUT_MOUSE_ZPLUS = 775,
    QXINPUT_MOUSE_ZMINUS = 776,
};

// Where a device gets its raw input. The library's devices use the platform's
// drv_input_ functions (qxinput_platform_driver); a test may hand a device its
// own table.
struct qxinput_sDRIVER {
    void (*GetKeyStates)(unsigned char* states, int n);
    void (*GetInput)(unsigned char* text, int n);
    void (*GetPosition)(int* xyz);
    void (*GetButtonStates)(unsigned char* states, int n);
};
extern const qxinput_sDRIVER qxinput_platform_driver;

class input_Device {
public:
    explicit input_Device(const qxinput_sDRIVER* driver);
    virtual ~input_Device();
    input_Device(const input_Device&) = delete;
    input_Device& operator=(const input_Device&) = delete;

    virtual const char* GetName() const = 0;
    virtual qxinput_sEVENT* GetEvent();
    virtual qxinput_sEVENT* GetState(int id) = 0;
    virtual void Update() = 0;
    virtual void Release() = 0;
    virtual void Restore() = 0;
    virtual void ResetEvent();
    virtual void ClearEvent();
    virtual int GetEventId(const char* name);
    virtual const char* GetEventName(int id);

    int EventCount() const { return m_events.Count(); }

protected:
    // Empties the list and makes the whole pool free again.
    void BeginUpdate();
    // A free record of the pool appended to the list, cleared and stamped with
    // this device's name; null when the pool is used up.
    qxinput_sEVENT* AddEvent(int id, const char* name);

    const qxinput_sDRIVER* m_driver;
    qxinput_sEVENT m_pool[QXINPUT_POOLSIZE];
    int m_poolindex = 0;
    queue<qxinput_sEVENT> m_events;
    int m_readindex = 0;
    qxinput_sEVENT m_state;
};

class input_KeyboardDevice : public input_Device {
public:
    explicit input_KeyboardDevice(const qxinput_sDRIVER* driver = &qxinput_platform_driver);

    const char* GetName() const override { return "Keyboard"; }
    qxinput_sEVENT* GetState(int code) override;
    void Update() override;
    void Release() override {}
    void Restore() override {}
    int GetEventId(const char* name) override;
    const char* GetEventName(int code) override;
};

class input_MouseDevice : public input_Device {
public:
    explicit input_MouseDevice(const qxinput_sDRIVER* driver = &qxinput_platform_driver);

    const char* GetName() const override { return "Mouse"; }
    qxinput_sEVENT* GetState(int id) override;
    void Update() override;
    void Release() override;
    void Restore() override {}
    int GetEventId(const char* name) override;
    const char* GetEventName(int id) override;

private:
    void AddMotion(int id, int rel_x, int rel_y, int rel_z);
};

extern unsigned char qxinput_Keys[256];
extern qxinput_sKEYNAME st_EventKeynames[256];

extern int qxinput_MouseX, qxinput_MouseY, qxinput_MouseZ;
extern int qxinput_MouseRelX, qxinput_MouseRelY, qxinput_MouseRelZ;
extern unsigned char qxinput_MouseBtn1, qxinput_MouseBtn2, qxinput_MouseBtn3, qxinput_MouseBtn4,
    qxinput_MouseBtn5, qxinput_MouseBtn6, qxinput_MouseBtn7, qxinput_MouseBtn8;

// The devices in the order keyboard, mouse.
extern queue<input_Device> st_input_devices;

void qxinput_Init(void* arg);
void qxinput_Exit();
void qxinput_Update();
void qxinput_Poll();
qxinput_sEVENT* qxinput_GetEvent();
qxinput_sEVENT* qxinput_GetEvent(const char* device);
void qxinput_ResetEvent();
void qxinput_ResetEvent(const char* device);
void qxinput_ClearEvent();
void qxinput_ClearEvent(const char* device);
qxinput_sEVENT* qxinput_GetState(int id, const char* device);
int qxinput_GetEventId(const char* name);
const char* qxinput_GetEventName(int id);
void qxinput_Release();
void qxinput_Release(const char* device);
void qxinput_Restore();
