#include "game/os_main.h"

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "frm/qxfrm_mainloop.h"
#include "game/zq58_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxmem.h"
#include "sys/qxosmain.h"

CRoot_ZQ58* os_StartGame() {
    CRoot_ZQ58* root = new CRoot_ZQ58;
    if (root->InitPlayfield() != 0) return nullptr;
    CActor::gl_root = root;

    qxfile_current_stream = qxfile_OpenStream(qxfile_STREAM_ZIPFILE, "korvalin.daz");
    if (qxfile_current_stream > 0) {
        CDecoderModule* decoder = new CDecoderModule;
        decoder->SetMagic(qxfile_archive_key);
        qxfile_PushModule(qxfile_current_stream, decoder, 1);
    }
    qxirq_ResetTime();
    return root;
}

void os_EndGame(CRoot_ZQ58* root) {
    qxfile_SetCurDir(qxfile_GetPath(qxfile_PATH_BASE));
    CRoot_ZQ58::m_gamevars.SaveVars("zq58.cfg");
    // The current state goes through gl_root; the entry root, which never
    // becomes a state, is destroyed too so nothing is left behind.
    CActor* current = CActor::gl_root;
    delete current;
    if (current != root) delete root;
    CActor::gl_root = nullptr;
    CRoot::m_current_state = nullptr;
    CDebug::WriteLn("maxpeak memory = %d", qxmem_maxpeak_allocated_memory);
}

int os_main(int, char**, char**) {
    CRoot_ZQ58* root = os_StartGame();
    if (!root) return 42;  // the start-up's failure code (InitPlayfield's 66 is not passed on)
    osmain_sLOOP loop;
    int frame = 0;
    while (osmain_Pass(loop)) drv_sys_AfterFrame(++frame);
    os_EndGame(root);
    return 0;
}

int os_RunGame(char** argv) {
    drv_irq_Init(nullptr);
    qxgfx_Init(nullptr);
    qxsound_Init(nullptr);
    qxinput_Init(nullptr);
    int result = os_main(0, argv, nullptr);
    // Time ends first, not last: the engine's own order of shutting down.
    drv_irq_Exit();
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
    return result;
}
