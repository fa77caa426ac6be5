// A frame that never ends cannot fail a test by itself: this thread aborts
// the process, with a note on stderr, when one frame runs longer than the
// limit (a fuzzer keeps the input then, as for any crash). The caller marks
// each frame with Begin and End; between frames the watchdog sleeps.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testenv {

class FrameWatchdog {
public:
    // context: printed with the note (how to reproduce the run).
    explicit FrameWatchdog(std::string context, double limit_seconds = 1.0)
        : m_context(std::move(context)), m_limit(limit_seconds), m_thread([this] { watch(); }) {}
    ~FrameWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Begin(long frame) {
        m_frame.store(frame);
        m_start.store(now());
    }
    // The seconds the frame took.
    double End() {
        double took = now() - m_start.exchange(0.0);
        if (took > m_longest) m_longest = took;
        return took;
    }
    double Longest() const { return m_longest; }
    double Limit() const { return m_limit; }

private:
    static double now() {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
            double start = m_start.load();
            if (start > 0 && now() - start > m_limit) {
                fprintf(stderr, "watchdog: frame %ld has run for more than %.1f s; ending the run\n%s\n",
                        m_frame.load(), m_limit, m_context.c_str());
                fflush(stderr);
                abort();
            }
        }
    }

    std::string m_context;
    double m_limit;
    std::atomic<long> m_frame{0};
    std::atomic<double> m_start{0.0};
    double m_longest = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace testenv
