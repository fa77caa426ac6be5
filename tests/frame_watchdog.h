// A frame that never ends cannot fail a test by itself: this thread aborts
// the process, with a note on stderr, when one frame has used more than the
// limit of processor time (a fuzzer keeps the input then, as for any crash).
// Processor time, not the clock: a busy machine makes frames late, not long;
// a frame stalled without using the processor is ended after 30 s of clock.
// The thread that builds the watchdog marks each of its frames with Begin
// and End; between frames the watchdog sleeps.
#pragma once
#include <pthread.h>
#include <time.h>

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
        : m_context(std::move(context)), m_limit(limit_seconds) {
        if (pthread_getcpuclockid(pthread_self(), &m_cpu) != 0) m_cpu = CLOCK_MONOTONIC;
        m_thread = std::thread([this] { watch(); });
    }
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
        std::lock_guard<std::mutex> lock(m_times_mutex);
        m_cpu_start = seconds(m_cpu);
        m_wall_start = seconds(CLOCK_MONOTONIC);
    }
    // The processor time the frame used, in seconds.
    double End() {
        double took;
        {
            std::lock_guard<std::mutex> lock(m_times_mutex);
            m_wall_start = 0.0;
            took = seconds(m_cpu) - m_cpu_start;
        }
        if (took > m_longest) m_longest = took;
        return took;
    }
    double Longest() const { return m_longest; }
    double Limit() const { return m_limit; }

private:
    static constexpr double STALL = 30.0;

    static double seconds(clockid_t clock) {
        timespec t;
        clock_gettime(clock, &t);
        return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
    }
    void fail(const char* what) {
        fprintf(stderr, "watchdog: frame %ld %s; ending the run\n%s\n", m_frame.load(), what, m_context.c_str());
        fflush(stderr);
        abort();
    }
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
            // Read under the frame's own lock, so a frame that ends meanwhile
            // is never blamed for the next one's start.
            std::lock_guard<std::mutex> times(m_times_mutex);
            if (m_wall_start <= 0) continue;
            if (seconds(m_cpu) - m_cpu_start > m_limit) fail("has used more than its limit of processor time");
            if (seconds(CLOCK_MONOTONIC) - m_wall_start > STALL) fail("has not ended after 30 s");
        }
    }

    std::string m_context;
    double m_limit;
    clockid_t m_cpu;
    std::atomic<long> m_frame{0};
    // Frame start times, guarded by m_times_mutex (no 64-bit atomics: the
    // ARMv4T target has no lock-free ones without libatomic).
    std::mutex m_times_mutex;
    double m_cpu_start = 0.0;
    double m_wall_start = 0.0;
    double m_longest = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace testenv
