// A device over a block of memory, for the file tests, the fuzz target and the
// benchmark: it answers the same commands as CdevFile and counts the reads
// that reach it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "file/qxfile.h"

class CdevMemory : public CStreamModule {
public:
    explicit CdevMemory(std::vector<uint8_t> data) : m_data(std::move(data)) {}

    int read(void* buf, int len) override {
        m_reads++;
        if (len < 0) return -1;
        long long left = (long long)m_data.size() - m_pos;
        if (left < 0) left = 0;
        int n = len < left ? len : (int)left;
        if (n > 0) memcpy(buf, m_data.data() + m_pos, (size_t)n);
        m_pos += n;
        return n;
    }
    int ioCtl(const char* cmd, void* arg) override {
        if (!cmd) return -1;
        long long off = (long long)(int)(intptr_t)arg;
        long long at = -1;
        if (!strcmp(cmd, "SEEK_SET")) at = off;
        else if (!strcmp(cmd, "SEEK_CUR")) at = m_pos + off;
        else if (!strcmp(cmd, "SEEK_END")) at = (long long)m_data.size() + off;
        else if (!strcmp(cmd, "FTELL")) return (int)m_pos;
        else if (!strcmp(cmd, "FILESIZE")) {
            *(int*)arg = (int)m_data.size();
            return 0;
        } else if (!strcmp(cmd, "OPEN") || !strcmp(cmd, "CLOSE")) {
            m_pos = 0;
            return 0;
        } else {
            return -1;
        }
        if (at < 0) return -1; // as fseek: before the start fails, past the end does not
        m_pos = at;
        return 0;
    }
    CStreamModule* Clone() override { return new CdevMemory(m_data); }

    std::vector<uint8_t> m_data;
    long long m_pos = 0;
    int m_reads = 0;
};
