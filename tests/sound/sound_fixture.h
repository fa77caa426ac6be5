// Helpers of the sound tests: WAV files built from synthesised samples, the
// library started on a held (paused) output so that the tests drive the mixer
// block by block, and a sink that records the trace channel.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file/qxfile.h"
#include "sound/qxsound.h"
#include "sound/qxsound_drv.h"
#include "sys/qxdebug.h"
#include "tests/lib/trace.h"

namespace sndtest {

// CTest runs the tests of one program as separate processes at the same time in
// the same folder; each process works in a folder of its own, removed at exit.
inline void remove_private_dir();
inline std::string& private_dir() {
    static std::string d;
    return d;
}
inline int enter_private_dir() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // headless, whatever the environment says
    private_dir() = "run-" + std::to_string(getpid());
    mkdir(private_dir().c_str(), 0755);
    if (chdir(private_dir().c_str()) != 0) return 0;
    atexit(remove_private_dir);
    return 1;
}
inline void remove_private_dir() {
    if (chdir("..") == 0) system(("rm -rf " + private_dir()).c_str());
}
inline int private_dir_entered = enter_private_dir();

using qxtest::trace_sink;
using qxtest::traced;
inline std::vector<std::string>& traces() { return qxtest::trace_lines(); }

inline void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
inline void put32(std::vector<uint8_t>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
inline void put_id(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

// A chunk: id, then its payload; `len` overrides the written length when >= 0.
struct Chunk {
    std::string id;
    std::vector<uint8_t> payload;
    long long len = -1;
};

inline Chunk fmt_chunk(int channels, int rate, int bits, int tag = 1) {
    Chunk c{"fmt ", {}};
    put16(c.payload, tag);
    put16(c.payload, channels);
    put32(c.payload, rate);
    put32(c.payload, (unsigned)((long long)rate * channels * bits / 8));
    put16(c.payload, channels * bits / 8);
    put16(c.payload, bits);
    return c;
}

// Samples are interleaved; 8-bit ones are written as unsigned bytes (0..255).
inline Chunk data_chunk(const std::vector<int>& samples, int bits) {
    Chunk c{"data", {}};
    for (int s : samples) {
        if (bits == 8)
            c.payload.push_back((uint8_t)s);
        else
            put16(c.payload, (unsigned)(s & 0xFFFF));
    }
    return c;
}

inline Chunk cue_chunk(unsigned frame) {
    Chunk c{"cue ", {}};
    put32(c.payload, 1);  // one cue point
    put32(c.payload, 1);  // name
    put32(c.payload, frame);
    put_id(c.payload, "data");
    put32(c.payload, 0);
    put32(c.payload, 0);
    put32(c.payload, frame);  // sample offset
    return c;
}

inline Chunk list_mark_chunk(unsigned frames) {
    Chunk c{"LIST", {}};
    put_id(c.payload, "adtl");
    put_id(c.payload, "ltxt");
    put32(c.payload, 20);
    put32(c.payload, 1);  // name
    put32(c.payload, frames);
    put_id(c.payload, "mark");
    put32(c.payload, 0);
    put32(c.payload, 0);
    put32(c.payload, 0);
    return c;
}

inline std::vector<uint8_t> riff(const std::vector<Chunk>& chunks, long long rifflen = -1) {
    std::vector<uint8_t> body;
    put_id(body, "WAVE");
    for (auto& c : chunks) {
        put_id(body, c.id.c_str());
        put32(body, (unsigned)(c.len >= 0 ? c.len : (long long)c.payload.size()));
        body.insert(body.end(), c.payload.begin(), c.payload.end());
        if (c.payload.size() & 1) body.push_back(0);
    }
    std::vector<uint8_t> f;
    put_id(f, "RIFF");
    put32(f, (unsigned)(rifflen >= 0 ? rifflen : (long long)body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

inline std::vector<uint8_t> wav(int channels, int rate, int bits, const std::vector<int>& samples) {
    return riff({fmt_chunk(channels, rate, bits), data_chunk(samples, bits)});
}

inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_TRUE(f != nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// One block of output: 128 stereo frames.
inline std::vector<short> mix_block() {
    std::vector<short> out(DRV_SOUND_BLOCK * 2);
    st_mixAudio(nullptr, (unsigned char*)out.data(), (int)out.size() * 2);
    return out;
}

inline std::vector<short> mix_frames(int blocks) {
    std::vector<short> all;
    for (int i = 0; i < blocks; i++) {
        auto b = mix_block();
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

inline s_soundbuffer* buffer_of(int id) { return st_static_snd[id].buffer; }

// The library on an open but held output: nothing mixes unless the test does.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        traces().clear();
        CDebug::SetTraceSink(trace_sink);
        qxfile_current_stream = 0;
        drv_sound_HoldOutput(1);
        ASSERT_EQ(qxsound_Init(nullptr), 0) << "the dummy audio output should open";
        ASSERT_EQ(st_Initialized, 1);
    }
    void TearDown() override {
        qxsound_Exit();
        drv_sound_HoldOutput(0);
        CDebug::SetTraceSink(nullptr);
    }
};

}  // namespace sndtest
