// CAnim: a frame animation driven by text keys. Its frames come either from
// numbered picture files (one file per frame, SEQUENCE_FILE) or from one
// picture cut into equal frames below each other (HYBRID_FILE). It advances by
// time forwards, backwards or back and forth, loops or stops, keeps a chosen
// frame on show when it stops (the hold mode) and posts script messages at its
// start, its end and on chosen frames. It is not an actor: the animated layer,
// the button and the mouse pointer embed one.
//
// CLayerAnim puts an animation into a state's layer list and hands it every
// key the layer base does not take.
//
// Frame numbers are 1-based: frame n shows frame record (or strip frame) n - 1.
// At most one frame is advanced per Action, however much time has passed.
#pragma once

#include <vector>

#include "sys/qxfault.h"

#include <cstdint>

#include "frm/qxfrm_layer.h"
#include "gfx/qxgfx.h"
#include "util/queue.h"

class CAnim {
public:
    enum MODE {
        HOLD_NONE = 0,
        HOLD_FIRST = 2,
        HOLD_LAST = 3,
        HOLD_STARTFRAME = 4,
        HOLD_ENDFRAME = 5,
        HOLD_CURRENT = 6,
        DIRECTION_UP = 7,
        DIRECTION_DOWN = 8,
        SINGLE_BUFFER = 9,
        DOUBLE_BUFFER = 10,
        UNI_BUFFER = 11,
        HYBRID_FILE = 12,
        SEQUENCE_FILE = 13,
    };

    // One frame: its file name (owned) and the gfx of its picture (0 = not loaded).
    struct CFrame {
        char* name = nullptr;
        int gfx = 0;
    };

    CAnim();
    virtual ~CAnim();
    CAnim(const CAnim&) = delete;
    CAnim& operator=(const CAnim&) = delete;

    virtual void Action(float dt);
    virtual void Draw(int dest);
    virtual void Play();
    virtual void Step();
    virtual void Stop();
    virtual void Update();

    // 1 when the text was an animation key, 0 (and a trace) when not.
    int Message(const char* text);

    void SetFile(const char* name);
    void SetFrameCount(int n);
    void SetAnimTime(float t);
    void SetFrame(int n);
    int GetFrame() const { return m_curframe; }
    int GetFrameCount() const { return m_framecount; }
    void SetXPos(int x) { m_xpos = x; }
    void SetYPos(int y) { m_ypos = y; }
    int GetXPos() const { return m_xpos; }
    int GetYPos() const { return m_ypos; }
    void GetBoundingRect(_RECT* r);
    void SetHoldMode(int mode) { m_holdmode = mode; }
    int GetHoldMode() const { return m_holdmode; }
    void SetDirection(int dir);
    int GetDirection() const { return m_backward ? DIRECTION_DOWN : DIRECTION_UP; }
    void SetBufferType(int type);
    int GetBufferType() const { return m_buffertype; }
    void SetFileType(int type);
    int GetFileType() const { return m_filetype; }
    void EnableToggle(bool on) { m_toggle = on; }
    bool IsToggle() const { return m_toggle; }
    void EnableLoop(bool on) { m_loop = on; }
    bool IsLoop() const { return m_loop; }
    void SetVirtualFrame1(bool on) { m_virtframe1 = on; }
    bool GetVirtualFrame1() const { return m_virtframe1; }
    void SetColorKey(uint32_t c) { m_colorkey = c; }
    uint32_t GetColorKey() const { return m_colorkey; }
    void EnableColorKey(bool on) { m_ckenable = on; }
    bool IsColorKeyEnabled() const { return m_ckenable; }
    void EnableColorKeyFrame1(bool on) { m_ckframe1 = on; }
    bool IsColorKeyFrame1Enabled() const { return m_ckframe1; }
    void SetCache(bool on) { m_cache = on; }
    bool GetCache() const { return m_cache; }
    void SetStep(bool on) { m_step = on; }
    bool GetStep() const { return m_step; }
    bool IsPlaying() const { return m_playing; }
    float GetAnimTime() const { return m_animtime; }
    float GetFrameTime() const { return m_frametime; }
    const char* GetFile() const { return m_file; }
    const char* GetOnMsg(int frame) const { return m_onmsgs[frame]; }

    // The record to show for frame index i (frame i + 1), its picture loaded;
    // null for an empty frame or a picture that cannot be had.
    CFrame* GetSequenceFile(int i);

    char* m_startmsg = nullptr;
    char* m_endmsg = nullptr;
    char* m_fr1msg = nullptr;
    char* m_frxmsg = nullptr;
    queue<char> m_onmsgs;
    // The script lines that set the messages above, for the fault reports.
    qxfault_sORIGIN m_startmsg_from{}, m_endmsg_from{}, m_fr1msg_from{}, m_frxmsg_from{};
    std::vector<qxfault_sORIGIN> m_onmsgs_from;
    char* m_file = nullptr;
    char* m_poslist = nullptr;
    qx3d::CVec2<float> m_hotxy{0, 0};
    bool m_cache = true;
    bool m_step = false;
    int m_buffertype = UNI_BUFFER;
    int m_holdmode = HOLD_NONE;
    int m_filetype = SEQUENCE_FILE;
    bool m_loop = false;
    bool m_toggle = false;
    bool m_playing = false;
    bool m_ckenable = true;
    uint32_t m_colorkey = 0;
    bool m_virtframe1 = true;
    bool m_ckframe1 = true;
    int m_xpos = 0, m_ypos = 0;
    int m_width = 0, m_height = 0;
    int m_framecount = 0;
    int m_startframe = 0;
    int m_curframe = 0;
    float m_animtime = 1.0f;
    float m_frametime = 1.0f;
    float m_time = 0;
    bool m_backward = false;
    CFrame* m_current = nullptr;
    queue<CFrame> m_frames;
    qxgfx_sBLITFX m_blitfx;
    int m_blitflags = 0;

private:
    void clear_frames();
    void add_frame(const char* name);
    void set_hybrid(const char* name, int line);
    void apply_hold();
    void show(int n);
    void unload(CFrame* f);
    void set_on_message(const char* text);
    void set_text(char** dst, const char* text, qxfault_sORIGIN& from);
    void parse_blitflag(const char* text);
};

class CLayerAnim : public CLayer {
public:
    CLayerAnim() {}
    ~CLayerAnim() override {}

    void Action(float dt) override;
    void Draw(int dest) override;
    int ParseMsg(const char* key) override;

    CAnim m_anim;
};
