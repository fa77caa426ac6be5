// The messages of the wave player, the music player and the frame counter, as
// scripts send them: the input's first part is message lines, the further
// parts are the files they may name ("#--#" lines between them, see
// fuzz/fuzz_files.h): fuzz-files-<pid>/s.wav and m.ogg. Every line goes to
// each of the three (with its own prefix added when it has none), the players
// and the counter act and draw between lines, and the players are destroyed
// at the end of the input, releasing what they loaded. No audio device.
#include <cstdint>
#include <string>

#include "file/qxfile.h"
#include "frm/qxfrm_fps.h"
#include "frm/qxfrm_musikplayer.h"
#include "frm/qxfrm_waveplayer.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_gfx.h"
#include "gfx/qxgfx.h"
#include "sound/qxsound.h"
#include "sound/qxsound_drv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int canvas = fuzzgfx::canvas(320, 240);
    std::vector<std::string> parts = fuzzfiles::put_all(data, size, {"msgs", "s.wav", "m.ogg"});
    qxfile_current_stream = 0;
    qxfile_SetCurDir("/");
    qxfile_SetCurDir(fuzzfiles::folder().c_str());
    st_Initialized = 1;
    qxsound_AllocSnd();
    {
        CWavePlayer wave;
        CMusikPlayer music;
        CFps fps;
        const std::string& text = parts[0];
        size_t start = 0;
        for (int n = 0; n < 64 && start <= text.size(); n++) {
            size_t nl = text.find('\n', start);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(start, nl - start);
            start = nl + 1;
            std::string w = line.compare(0, 11, "waveplayer.") == 0 ? line : "waveplayer." + line;
            std::string m = line.compare(0, 12, "musikplayer.") == 0 ? line : "musikplayer." + line;
            try {
                wave.Message(w.c_str());
                music.Message(m.c_str());
                fps.Message(line.c_str());
            } catch (const char*) {
            }
            unsigned char out[DRV_SOUND_BLOCK * 4];
            st_mixAudio(nullptr, out, sizeof out);
            qxsound_Update(0.0058f);
            wave.Action(0.02f);
            music.Action(0.02f);
            fps.Action(0.02f);
            fps.m_visible = true;
            fps.Draw(canvas);
        }
    }
    qxsound_Exit();
    qxfile_SetCurDir("/");
    return 0;
}
