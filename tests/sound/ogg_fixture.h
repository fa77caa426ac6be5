// Ogg Vorbis fixtures: synthesised PCM encoded with oggenc (vorbis-tools), and the
// reference decode of a file by Tremor itself.
#pragma once
#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sndtest {

// Encodes `seconds` of a chord (starting at full swing, so the start is audible)
// at `rate` Hz; returns false when oggenc failed.
inline bool make_ogg(const std::string& name, int rate, int channels, double seconds) {
    std::string raw = name + ".raw";
    FILE* f = fopen(raw.c_str(), "wb");
    if (!f) return false;
    int frames = (int)(rate * seconds);
    for (int i = 0; i < frames; i++) {
        double t = (double)i / rate;
        for (int c = 0; c < channels; c++) {
            double v = 0.4 * cos(2 * M_PI * (220 + 110 * c) * t) + 0.2 * cos(2 * M_PI * 333 * t);
            short s = (short)(v * 32767);
            fwrite(&s, 2, 1, f);
        }
    }
    fclose(f);
    std::string cmd = "oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " + std::to_string(rate) +
                      " -q 2 -o " + name + " " + raw;
    int rc = system(cmd.c_str());
    remove(raw.c_str());
    return rc == 0;
}

// The whole file decoded by Tremor: interleaved 16-bit samples.
inline std::vector<short> decode_ogg(const std::string& name) {
    std::vector<short> pcm;
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return pcm;
    OggVorbis_File vf;
    if (ov_open(f, &vf, nullptr, 0) != 0) {
        fclose(f);
        return pcm;
    }
    char buf[4096];
    int section;
    long n;
    while ((n = ov_read(&vf, buf, sizeof buf, &section)) != 0) {
        if (n < 0) continue;
        pcm.insert(pcm.end(), (short*)buf, (short*)(buf + n));
    }
    ov_clear(&vf);  // closes f
    return pcm;
}

}  // namespace sndtest
