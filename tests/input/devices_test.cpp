// The keyboard and mouse devices and the qxinput_ functions, fed by a fake
// driver table so that every key, character and pointer state can be set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"

namespace {

// Holds what the pretend driver reports at the next update. The keys and buttons are levels and
// the position is absolute, so they stay until a test changes them, while the text is handed over
// once. Keys are indexed by key code, buttons from 0 for event id 512.
struct FakeInput {
    unsigned char keys[256];
    std::string text;
    int pos[3];
    unsigned char buttons[16];
};
FakeInput fake;

// Copies n bytes without a check, so n must not exceed the 256 entries of the key array.
void fake_keys(unsigned char* s, int n) { memcpy(s, fake.keys, (size_t)n); }
// Cuts the text to n - 1 characters and a terminating zero. Clearing it afterwards makes typed
// characters arrive in one update, unlike a key level; whatever did not fit is lost as well.
void fake_text(unsigned char* t, int n) {
    snprintf((char*)t, (size_t)n, "%s", fake.text.c_str());
    fake.text.clear();
}
// Copies three ints, so the caller needs room for x, y and z. The values are absolute, and the
// mouse device has to work out the movement from the difference between two updates.
void fake_position(int* xyz) { memcpy(xyz, fake.pos, sizeof fake.pos); }
void fake_buttons(unsigned char* s, int n) { memcpy(s, fake.buttons, (size_t)n); }

// The initialisers are positional, so their order must follow the members of the driver table.
const qxinput_sDRIVER fake_driver = {fake_keys, fake_text, fake_position, fake_buttons};

// Reads the device's remaining events and returns their ids in order. Reading moves the device on,
// so a second call in the same update finds nothing unless the events are reset.
std::vector<int> drain(input_Device& d) {
    std::vector<int> ids;
    while (qxinput_sEVENT* e = d.GetEvent()) ids.push_back(e->id);
    return ids;
}

// Puts a fresh keyboard and mouse on the library's device list for each test, so a test can check
// a device directly or go through the qxinput_ functions and see the same state.
class Devices : public ::testing::Test {
protected:
    // The fake state and the display size are globals shared by the tests, so they are set again
    // here before the devices are made. A display of 320 by 240 limits x to 0..319 and y to
    // 0..239.
    void SetUp() override {
        memset(&fake.keys, 0, sizeof fake.keys);
        fake.text.clear();
        memset(fake.pos, 0, sizeof fake.pos);
        memset(fake.buttons, 0, sizeof fake.buttons);
        qxgfx_displaywidth = 320;
        qxgfx_displayheight = 240;
        keyboard = new input_KeyboardDevice(&fake_driver);
        mouse = new input_MouseDevice(&fake_driver);
        // The order on the list matters: the library asks the devices from the front, so the
        // keyboard's events come before the mouse's and the keyboard answers first when no device
        // is named.
        st_input_devices.PutBack(keyboard);
        st_input_devices.PutBack(mouse);
    }
    // Takes the devices off the list from the back and deletes them, which leaves the list empty
    // for the next SetUp. The keyboard and mouse pointers dangle afterwards.
    void TearDown() override {
        while (input_Device* d = st_input_devices.GetBack()) delete d;
    }
    void Update() { qxinput_UpdateDevices(); }

    input_KeyboardDevice* keyboard = nullptr;
    input_MouseDevice* mouse = nullptr;
};

}  // namespace

// Looks up the state record of a code and the name of an id, then goes back from some names to
// their ids. The keyboard is not on the device list here, since names and characters need no
// update.
TEST(KeyNames, TableEntries) {
    input_KeyboardDevice kb(&fake_driver);
    // Codes without a name of their own are called "Key " followed by the code as a character.
    // Code 171 is such a gap between F11 (170) and F12 (172), and code 0 gives "Key " because its
    // character ends the string.
    struct Case {
        int code;
        const char* name;
        int character;
    } cases[] = {
        {160, "F1", 0},           {165, "F6", 0},          {170, "F11", 0},        {172, "F12", 0},
        {176, "CursorUp", 0},     {177, "CursorLeft", 0},  {178, "CursorRight", 0}, {179, "CursorDown", 0},
        {180, "PageUp", 0},       {181, "PageDown", 0},    {184, "Insert", 0},     {187, "End", 0},
        {188, "NumpadEnter", 10}, {189, "Numpad+", 43},    {191, "Numpad:", 58},   {193, "Numpad.", 46},
        {197, "Numpad0", 48},     {206, "Numpad9", 57},    {207, "ShiftLeft", 0},  {209, "ControlLeft", 0},
        {210, "ControlRight", 0}, {215, "ScrollLock", 0},  {216, "AltLeft", 0},    {219, "WinkeyRight", 0},
        {253, "AppMenuKey", 0},   {255, "Escape", 0},      {65, "Key A", 65},      {48, "Key 0", 48},
        {32, "Key  ", 32},        {10, "Key \n", 10},      {171, "Key \xAB", 171}, {214, "Key \xD6", 214},
        {0, "Key ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qxinput_sEVENT* s = kb.GetState(c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, c.name);
        EXPECT_EQ(s->character, c.character);
        EXPECT_STREQ(s->device, "Keyboard");
        EXPECT_EQ(s->id, c.code);
        EXPECT_STREQ(kb.GetEventName(c.code), c.name);
        // The low eight bits of the id select the name: 160 + 256 = 416, and 416 & 0xFF is 160
        // again, "F1".
        EXPECT_STREQ(kb.GetEventName(c.code + 256), c.name);
    }
    EXPECT_EQ(kb.GetEventId("Key A"), 65);
    EXPECT_EQ(kb.GetEventId("F12"), 172);
    EXPECT_EQ(kb.GetEventId("Escape"), 255);
    // The result 0 means "not found", though 0 is also a valid key code, the one named "Key ".
    EXPECT_EQ(kb.GetEventId("key a"), 0);  // names match exactly
    EXPECT_EQ(kb.GetEventId("Nothing"), 0);
    EXPECT_EQ(kb.GetEventId(nullptr), 0);
}

// Mouse ids lie above the 256 key codes: buttons from 512 and axes from 768, with three ids per
// axis for the axis itself, plus and minus.
TEST(MouseNames, IdsAndNames) {
    input_MouseDevice m(&fake_driver);
    struct Case {
        int id;
        const char* name;
    } cases[] = {
        {257, "Move"},         {258, "Mousecoords"}, {512, "Mousebutton1"}, {519, "Mousebutton8"},
        {768, "X-Axis"},       {769, "X-Axis-Plus"}, {770, "X-Axis-Minus"}, {771, "Y-Axis"},
        {772, "Y-Axis-Plus"},  {773, "Y-Axis-Minus"}, {774, "Z-Axis"},      {776, "Z-Axis-Minus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(m.GetEventName(c.id), c.name);
        // "Move" does not lead back to its own id: looked up by name it gives 768, the id of the X
        // axis, as checked below the loop.
        if (c.id != 257) {
            EXPECT_EQ(m.GetEventId(c.name), c.id);
        }
    }
    EXPECT_EQ(m.GetEventId("Move"), 768);
    EXPECT_EQ(m.GetEventId("Key A"), 0);
    EXPECT_EQ(m.GetEventId(nullptr), 0);
    // The eight buttons end at 519, so 520 has no name, and neither has a key code such as 65.
    EXPECT_EQ(m.GetEventName(520), nullptr);
    EXPECT_EQ(m.GetEventName(65), nullptr);
}

// A key's history shifts left by one in each update and gets bit 0 set just when the key goes
// down. Press, hold and release therefore read 1, 2 and 4, while qxinput_Keys holds the plain
// level 1, 1, 0.
TEST_F(Devices, PressGivesOneEventThenHistoryTwoWithoutEvent) {
    fake.keys[65] = 1;
    Update();
    qxinput_sEVENT* e = keyboard->GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 65);
    EXPECT_EQ(e->kind, 0);
    EXPECT_STREQ(e->device, "Keyboard");
    EXPECT_STREQ(e->name, "Key A");
    EXPECT_EQ(e->state, 1u);
    EXPECT_EQ(e->character, 65);
    EXPECT_EQ(keyboard->GetEvent(), nullptr);
    EXPECT_EQ(qxinput_Keys[65], 1);
    // The low two bits are this update and the one before, so the value 1 means down now and not
    // just before. While the key is held they become 2 and then 0, so the test succeeds once per
    // press.
    EXPECT_EQ(keyboard->GetState(65)->state & 3, 1u);  // the game's "pressed now" test

    // The level has not changed, so there is no event, but the history still moves on from 1 to 2.
    Update();
    EXPECT_EQ(keyboard->GetEvent(), nullptr);
    EXPECT_EQ(keyboard->GetState(65)->state, 2u);
    EXPECT_EQ(qxinput_Keys[65], 1);

    fake.keys[65] = 0;
    Update();
    e = keyboard->GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 65);
    EXPECT_EQ(e->state, 4u);  // a release sets no bit
    EXPECT_EQ(qxinput_Keys[65], 0);
}

// Checks the order within one update: key changes by rising code, then the typed characters in
// text order. A character event has kind 0x1000 and the character itself as its id.
TEST_F(Devices, KeyEventsAscendingThenCharacters) {
    // The codes are set from high to low, so the rising order of the events has to come from the
    // scan of the key table.
    fake.keys[200] = fake.keys[65] = fake.keys[10] = 1;
    fake.text = "hi";
    Update();
    std::vector<qxinput_sEVENT> events;
    while (qxinput_sEVENT* e = keyboard->GetEvent()) events.push_back(*e);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].id, 10);
    EXPECT_EQ(events[1].id, 65);
    EXPECT_EQ(events[2].id, 200);
    for (int i = 0; i < 3; i++) EXPECT_EQ(events[i].kind, 0);
    for (int i = 3; i < 5; i++) {
        EXPECT_EQ(events[i].kind, 0x1000);
        EXPECT_EQ(events[i].state, 1u);
        EXPECT_STREQ(events[i].device, "Keyboard");
    }
    EXPECT_EQ(events[3].id, 'h');
    EXPECT_EQ(events[3].character, 'h');
    EXPECT_STREQ(events[3].name, "Key h");
    EXPECT_EQ(events[4].id, 'i');
    EXPECT_EQ(events[2].character, '3');  // 200 is "Numpad3"
}

// An update can hold 16 keyboard events. Of the 20 keys going down, 100 to 115 get one, while 116
// to 119 and the three characters get none. Levels and histories are still updated for the keys
// without an event, so a program that polls the state misses nothing.
TEST_F(Devices, MoreThanSixteenChangesDropTheRestButKeepTheTable) {
    for (int c = 100; c < 120; c++) fake.keys[c] = 1;
    fake.text = "xyz";
    Update();
    std::vector<int> ids = drain(*keyboard);
    ASSERT_EQ(ids.size(), 16u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(ids[i], 100 + i);
    for (int c = 100; c < 120; c++) EXPECT_EQ(qxinput_Keys[c], 1) << c;
    for (int c = 116; c < 120; c++) EXPECT_EQ(keyboard->GetState(c)->state, 1u) << c;

    // The pool is free again in the next update.
    for (int c = 100; c < 120; c++) fake.keys[c] = 0;
    Update();
    EXPECT_EQ(drain(*keyboard).size(), 16u);
}

// For an axis that moved, the axis event comes first and then its plus or minus event; 258 closes
// the list. A movement of (-2, 4, 0) gives 768, 770 for x, 771, 772 for y, then 258.
TEST_F(Devices, MouseMotionEventOrder) {
    struct Case {
        int dx, dy, dz;
        std::vector<int> ids;
    } cases[] = {
        {0, -3, 0, {771, 773, 258}},
        {0, 4, 0, {771, 772, 258}},
        {5, 0, 0, {768, 769, 258}},
        {-2, 4, 0, {768, 770, 771, 772, 258}},
        {1, 0, 2, {768, 769, 774, 775, 258}},
        {0, 1, -3, {771, 772, 774, 776, 258}},
        {0, 0, 7, {}},  // depth alone is not looked at
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << "," << c.dz);
        fake.pos[0] = 100;
        fake.pos[1] = 100;
        fake.pos[2] = 100;
        // This update brings the pointer to (100, 100, 100) from wherever the previous case left
        // it. Its events are left unread and must be gone after the next update, or they would
        // show up in front of the expected ids.
        Update();
        fake.pos[0] += c.dx;
        fake.pos[1] += c.dy;
        fake.pos[2] += c.dz;
        Update();
        std::vector<qxinput_sEVENT> events;
        while (qxinput_sEVENT* e = mouse->GetEvent()) events.push_back(*e);
        std::vector<int> ids;
        for (const qxinput_sEVENT& e : events) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
        for (const qxinput_sEVENT& e : events) {
            EXPECT_STREQ(e.device, "Mouse");
            EXPECT_STREQ(e.name, mouse->GetEventName(e.id));
            // Just the newest bit is compared, because the older bits depend on the movements of
            // the earlier cases.
            EXPECT_EQ(e.state & 1, 1u);
            // Event 258 carries the absolute position and the axis events the movement: for (-2,
            // 4, 0) that is x = 98 in the first and x = -2 in the others.
            if (e.id == 258) {
                EXPECT_EQ(e.x, 100 + c.dx);
                EXPECT_EQ(e.y, 100 + c.dy);
                EXPECT_EQ(e.z, 100 + c.dz);
            } else {
                EXPECT_EQ(e.x, c.dx);
                EXPECT_EQ(e.y, c.dy);
                EXPECT_EQ(e.z, c.dz);
            }
        }
        EXPECT_EQ(qxinput_MouseRelY, c.dy);
        EXPECT_EQ(qxinput_MouseY, 100 + c.dy);
    }
}

// An event is a copy made before the motion histories are shifted at the end of the update. The
// bits for update three, two and one are 1, 0, 1, so the event reads 5 and the record read later
// reads 10.
TEST_F(Devices, MotionHistoryCountsOccurrences) {
    fake.pos[1] = 10;
    Update();  // 771 now
    Update();  // still
    fake.pos[1] = 20;
    Update();  // 771 again: its history has the occurrence two updates ago too
    qxinput_sEVENT* e = mouse->GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 771);
    EXPECT_EQ(e->state, 0x5u);
    // After the update the histories have been shifted on.
    EXPECT_EQ(mouse->GetState(771)->state, 0xAu);
    // The axis record holds the movement, 20 - 10 = 10, and the record of 258 the position, 20.
    EXPECT_EQ(mouse->GetState(771)->y, 10);
    EXPECT_EQ(mouse->GetState(258)->y, 20);
}

// Coordinates are limited to 0 up to the size minus one. Depth has no size of its own and is
// limited by the display width, so 999 becomes 319 for z but 239 for y.
TEST_F(Devices, MousePositionClampedToDisplay) {
    fake.pos[0] = -5;
    fake.pos[1] = 999;
    fake.pos[2] = 999;
    Update();
    EXPECT_EQ(qxinput_MouseX, 0);
    EXPECT_EQ(qxinput_MouseY, 239);
    EXPECT_EQ(qxinput_MouseZ, 319);

    // Without a display every coordinate is 0.
    qxgfx_displaywidth = qxgfx_displayheight = 0;
    fake.pos[0] = fake.pos[1] = 50;
    Update();
    EXPECT_EQ(qxinput_MouseX, 0);
    EXPECT_EQ(qxinput_MouseY, 0);
}

// Unlike a key, a held button adds a 1 to its history in each update, and qxinput_MouseBtn1 holds
// that history, not a plain 0 or 1. The test walks it through 1, 3, 6, 13 and 26; bit 0 is the
// current level.
TEST_F(Devices, MouseButtonsLevelHistoryAndRelease) {
    fake.pos[0] = 30;
    fake.pos[1] = 40;
    // The pointer is placed in an update of its own, so that the button event below is not
    // preceded by motion events.
    Update();
    drain(*mouse);
    fake.buttons[0] = 1;
    Update();
    qxinput_sEVENT* e = mouse->GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 512);
    EXPECT_STREQ(e->name, "Mousebutton1");
    EXPECT_EQ(e->state, 1u);
    // A button event carries the pointer's position, not its movement, which is 0 in this update.
    EXPECT_EQ(e->x, 30);
    EXPECT_EQ(e->y, 40);
    EXPECT_EQ(qxinput_MouseBtn1, 1);

    Update();
    EXPECT_EQ(mouse->GetEvent(), nullptr);
    EXPECT_EQ(qxinput_MouseBtn1, 3);
    EXPECT_EQ(mouse->GetState(512)->state, 3u);
    EXPECT_EQ(mouse->GetState(512)->x, 30);

    // Release treats the held button as let go, with an event of its own.
    mouse->Release();
    e = mouse->GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 512);
    // Release shifts in a 0 as if the button were up: 3 * 2 = 6.
    EXPECT_EQ(e->state, 6u);
    EXPECT_EQ(qxinput_MouseBtn1, 6);
    // Still held by the driver: the next update sees it go down again.
    Update();
    e = mouse->GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 512);
    // The button counts as newly pressed: 6 * 2 + 1 = 13.
    EXPECT_EQ(e->state, 13u);

    // One button goes up and another down in the same update. The events follow the button number,
    // 512 + 0 and 512 + 7, and the first history becomes 13 * 2 = 26.
    fake.buttons[0] = 0;
    fake.buttons[7] = 1;
    Update();
    EXPECT_EQ(drain(*mouse), (std::vector<int>{512, 519}));
    EXPECT_EQ(qxinput_MouseBtn1, 26);
    EXPECT_EQ(qxinput_MouseBtn8, 1);
}

// Id 257 has a name but no state record, so a caller has to check for null even with an id that
// GetEventName knows. The others are a key code, the id after the last button and the id after the
// last axis.
TEST_F(Devices, MouseStateRecords) {
    EXPECT_EQ(mouse->GetState(257), nullptr);
    EXPECT_EQ(mouse->GetState(65), nullptr);
    EXPECT_EQ(mouse->GetState(520), nullptr);
    EXPECT_EQ(mouse->GetState(777), nullptr);
    fake.pos[0] = 7;
    Update();
    qxinput_sEVENT* s = mouse->GetState(768);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "X-Axis");
    EXPECT_EQ(s->x, 7);
    // Motion histories are shifted at the end of the update, so a movement just made stands in bit
    // 1 here. Keys and buttons still have it in bit 0 at this point.
    EXPECT_EQ(s->state, 2u);
}

// Reading moves a position through the stored events, resetting puts it back to the start, and
// clearing drops the events themselves.
TEST_F(Devices, LibraryReadsKeyboardFirstAndResetRereadsInOrder) {
    fake.keys[66] = fake.keys[65] = 1;
    fake.pos[0] = 3;
    Update();
    std::vector<int> first;
    while (qxinput_sEVENT* e = qxinput_GetEvent()) first.push_back(e->id);
    EXPECT_EQ(first, (std::vector<int>{65, 66, 768, 769, 258}));

    qxinput_ResetEvent();
    std::vector<int> again;
    while (qxinput_sEVENT* e = qxinput_GetEvent()) again.push_back(e->id);
    EXPECT_EQ(again, first);

    // Resets the mouse alone; the keyboard's events were read to the end above and stay used up.
    qxinput_ResetEvent("Mouse");
    EXPECT_EQ(qxinput_GetEvent("Keyboard"), nullptr);
    ASSERT_NE(qxinput_GetEvent("Mouse"), nullptr);
    qxinput_ResetEvent("Nothing");
    qxinput_ResetEvent(nullptr);

    // A null name matches no device, unlike the call without an argument, which reads the devices
    // in list order.
    EXPECT_EQ(qxinput_GetEvent(nullptr), nullptr);
    EXPECT_EQ(qxinput_GetEvent("Joystick"), nullptr);

    qxinput_ResetEvent();
    qxinput_ClearEvent("Keyboard");
    EXPECT_EQ(qxinput_GetEvent("Keyboard"), nullptr);
    // The reset before made both devices readable again and the clear took away the keyboard's
    // events, so the first one left is the mouse's 768.
    EXPECT_EQ(qxinput_GetEvent()->id, 768);
    qxinput_ClearEvent();
    // After a clear there is nothing for the reset to bring back.
    qxinput_ResetEvent();
    EXPECT_EQ(qxinput_GetEvent(), nullptr);
    // Clearing the events leaves the key table alone.
    EXPECT_EQ(qxinput_Keys[65], 1);
}

// Covers the lookups across devices. Naming a device limits the search to it, and without a name
// the list order decides who answers.
TEST_F(Devices, LibraryStateIdsAndNames) {
    fake.keys[65] = 1;
    fake.buttons[1] = 1;
    Update();
    qxinput_sEVENT* s = qxinput_GetState(65, "Keyboard");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, 1u);
    s = qxinput_GetState(513, "Mouse");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, 1u);
    EXPECT_EQ(qxinput_GetState(513, "Nothing"), nullptr);
    EXPECT_EQ(qxinput_GetState(600, "Mouse"), nullptr);
    // Without a device name the keyboard, first on the list, answers every id.
    s = qxinput_GetState(513, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->device, "Keyboard");

    EXPECT_EQ(qxinput_GetEventId("Key A"), 65);
    // The keyboard gives 0 for a name it does not know, so the search goes on to the mouse.
    EXPECT_EQ(qxinput_GetEventId("Mousebutton1"), 512);
    EXPECT_EQ(qxinput_GetEventId("Y-Axis-Minus"), 773);
    EXPECT_EQ(qxinput_GetEventId("Nothing"), 0);
    EXPECT_EQ(qxinput_GetEventId(nullptr), 0);
    EXPECT_STREQ(qxinput_GetEventName(209), "ControlLeft");
    EXPECT_STREQ(qxinput_GetEventName(512), "Key ");  // the keyboard's name for 512 & 0xFF

    // Drops the events of the update, so that whatever is read below comes from the releases.
    qxinput_ClearEvent();
    qxinput_Release("Keyboard");  // does nothing
    EXPECT_EQ(qxinput_GetEvent(), nullptr);
    qxinput_Release();
    qxinput_sEVENT* e = qxinput_GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 513);
    // The second button was down for one update, history 1, and the release shifts it to 2.
    EXPECT_EQ(e->state, 2u);
    qxinput_Restore();
    qxinput_Poll();
    EXPECT_EQ(qxinput_Keys[65], 1);
}
