// The sprite layer: frame strips with a frame time and a start delay.
#include "frm/qxfrm_layersprite.h"

#include <cstdint>
#include <cstring>

#include "frm/qxfrm_layerimage.h"
#include "gfx/qxgfx.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

CLayerSprite::~CLayerSprite() {
    if (m_gfx) qxgfx_ReleaseGfx(m_gfx);
}

void CLayerSprite::Action(float dt) {
    if (m_wait > 0) {
        // While it waits the sprite is hidden and frozen: no script, no frames.
        m_wait -= dt;
        m_ready = false;
        if (m_wait <= 0 && m_gfx > 0) m_ready = true;
        return;
    }
    CActor::Action(dt);
    // One frame step at most, however long the frame took: a slow frame
    // delays the animation rather than skipping pictures.
    m_frametimer += dt;
    if (m_frametimer >= m_frametime) {
        m_frametimer -= m_frametime;
        m_frame++;
        // ">=" rather than "==": a sprite without a frame count stays on its
        // only picture, and a count lowered below the current frame restarts.
        if (m_frame >= m_framecnt) m_frame = 0;
    }
}

void CLayerSprite::Draw(int dest) {
    if (!m_gfx) return;
    // A sprite is never stretched: the rule runs without the scale step.
    qx3d::CVec2<float> scale = m_scale;
    m_scale = qx3d::CVec2<float>(1, 1);
    float x, y;
    bool draw = PrepareDraw(x, y);
    m_scale = scale;
    if (!draw) return;
    qxfrm_picture::ClampPos(x, y);
    // The frame number travels in place of the source rectangle, which the
    // blitter reads as a frame only for a strip; on a plain picture it would
    // be taken for an address.
    _RECT* frame = nullptr;
    if (m_gfx < num_static_gfx && st_static_gfx[m_gfx].framecount > 0) frame = (_RECT*)(intptr_t)m_frame;
    DrawClipped(x, y, [&](int px, int py) { qxgfx_BLIT(dest, m_gfx, px, py, frame, m_blitflags, &m_blitfx); });
}

void CLayerSprite::Error(const char* key) { qxfault_Report(qxfault_VALUE, "CLayerSprite(%s)\nError:\n%s", m_name, key); }

int CLayerSprite::ParseMsg(const char* key) {
    if (strstr(key, ".hotxy")) {
        if (!GetValue_Vec2f(key, m_hotxy)) {
            Error(key);
            return 1;
        }
        qxfrm_picture::ApplyHotSpot(m_gfx, m_hotxy);
    } else if (strstr(key, ".frame_cnt")) {
        if (!GetValue_INT(key, m_framecnt)) {
            Error(key);
            return 1;
        }
        if (m_gfx) qxgfx_SetFrameCount(m_gfx, 0, m_framecnt);
    } else if (strstr(key, ".wait")) {
        if (!GetValue_FLOAT(key, m_wait)) Error(key);
    } else if (strstr(key, ".frame_time")) {
        if (!GetValue_FLOAT(key, m_frametime)) Error(key);
    } else if (strstr(key, ".gfx")) {
        LoadPicture(key);
    } else if (int r = qxfrm_picture::ParseColorKey(key, m_gfx, m_ckenable, m_haskey, m_colorkey)) {
        if (r < 0) Error(key);
    } else {
        Error(key);
    }
    return 1;
}

void CLayerSprite::LoadPicture(const char* key) {
    char name[qxfrm_picture::MAX_NAME + 1];
    if (!GetValue_STR(key, name, qxfrm_picture::MAX_NAME)) {
        Error(key);
        return;
    }
    int id = qxgfx_LoadGfx(name, 0);
    // Released after loading, so reloading the same strip keeps its buffer.
    if (m_gfx) qxgfx_ReleaseGfx(m_gfx);
    m_gfx = id;
    if (!m_gfx) {
        m_ready = false;
        qxfrm_picture::ReportNotFound("frm/qxfrm_layersprite", 248, name);
        return;
    }
    qxfrm_picture::ApplyHotSpot(m_gfx, m_hotxy);
    qxfrm_picture::ApplyColorKey(m_gfx, m_ckenable, m_haskey, m_colorkey);
    qxgfx_SetFrameCount(m_gfx, 0, m_framecnt);
    m_ready = true;
}

CLayerSprite* CLayerSprite::CreateClone() {
    CLayerSprite* c = new CLayerSprite();
    // Actor part: everything but the script, the links and the current step.
    c->m_pos = m_pos;
    c->m_hotxy = m_hotxy;
    c->m_target = m_target;
    c->m_dir = m_dir;
    c->m_scale = m_scale;
    c->m_speed = m_speed;
    c->m_speedadd = m_speedadd;
    c->m_viewangle = m_viewangle;
    c->m_viewcos = m_viewcos;
    c->m_viewsin = m_viewsin;
    c->m_targetangle = m_targetangle;
    c->m_anglespeed = m_anglespeed;
    c->m_angletime = m_angletime;
    c->m_score = m_score;
    c->m_lifetime = m_lifetime;
    c->m_rect = m_rect;
    c->m_blitflags = m_blitflags;
    c->m_blitfx = m_blitfx;
    memcpy(c->m_name, m_name, sizeof m_name);
    c->m_namelen = m_namelen;
    // Layer part.
    c->m_cliprect = m_cliprect;
    c->m_visible = m_visible;
    c->m_ready = m_ready;
    c->m_zorder = m_zorder;
    c->m_clip = m_clip;
    c->m_created = m_created;
    // Sprite part; the picture gets the clone's own reference.
    c->m_gfx = m_gfx;
    if (m_gfx) qxgfx_AddRef(m_gfx);
    c->m_wait = m_wait;
    c->m_ckenable = m_ckenable;
    c->m_colorkey = m_colorkey;
    c->m_haskey = m_haskey;
    c->m_framecnt = m_framecnt;
    c->m_frame = m_frame;
    c->m_frametime = m_frametime;
    c->m_frametimer = m_frametimer;
    return c;
}
