// CLayerLoadBar: an image that fills up from the left while files are read.
// While the bar is visible a read hook sits on the current stream; after every
// block the hook reports, the bar (and its parent, such as a frame picture)
// is redrawn and the screen flipped, and input and sound are serviced, so a
// long load shows progress. Progress counts files when ".totalfiles" was
// given, else bytes; a total of 0 shows the full bar.
//
// The hook lives exactly while the bar is visible (installed and removed in
// Action, so at most one frame late) and is deleted with the bar.
#pragma once

#include "file/qxfile.h"
#include "frm/qxfrm_layerimage.h"

class CLayerLoadBar : public CLayerImage {
public:
    CLayerLoadBar() {}
    ~CLayerLoadBar() override;

    void Action(float dt) override;
    void Draw(int dest) override { CLayerImage::Draw(dest); }
    int ParseMsg(const char* key) override;

    // The read hook's callback: file being read, bytes and files read through
    // the hook so far, percentage of the current read, the bar. Redraws the
    // bar at its progress and flips; returns 0.
    static int LoadbarHook(char* file, int bytes, int files, int percent, void* layer);

    int m_totalfiles = 0;
    int m_totalbytes = 0;
    int m_blocksize = 10420;
    bool m_byfiles = false;
    CReadHookModule* m_hook = nullptr;

private:
    void RemoveHook();
    int m_hookstream = 0;  // the stream the hook was pushed on
};
