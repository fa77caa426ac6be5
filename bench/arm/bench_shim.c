/* The ARM frame benchmark's stand-in for the console's clock, buttons and
 * sound output, preloaded (LD_PRELOAD) into the unchanged program so that the
 * console program that is shipped replays a recorded game under qemu-arm as
 * the console would run it, whatever the emulator's speed:
 *
 *  - time: gettimeofday gives a clock that starts at a fixed time, stands
 *    still within a frame and moves on by the frame time at every SDL_Flip;
 *  - buttons: "/dev/GPIO" opens as /dev/null and each read of it gives the
 *    button word of the current frame from a recorded input file (the host
 *    program's replay format: "frametime <s>", "<word> [x y buttons] [*n]",
 *    "end"; after its end L + R is held, which ends the game);
 *  - sound: SDL_OpenAudio does not open a device; a thread of this library
 *    calls the program's audio callback for 128-frame blocks in step with
 *    that clock (at each flip, the blocks up to the new time, while the main
 *    thread waits), under SDL_LockAudio's mutex, and optionally appends every
 *    block to a file. The run, its mixing included, is the same every time.
 *
 * The host-platform program reads its own recorded input: for it only the
 * clock and the sound are taken over (without QX_BENCH_GPIO).
 *
 * Environment: QX_BENCH_REPLAY=<file> (the frame time, and the buttons with
 * QX_BENCH_GPIO=1), QX_BENCH_AUDIO=<file> (the mixed sound, signed 16-bit
 * stereo at 22050 Hz). Built for ARM by run_bench.sh; builds for the host too.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

/* SDL 1.2's SDL_AudioSpec record, as its header lays it out. */
typedef struct {
    int freq;
    uint16_t format;
    uint8_t channels;
    uint8_t silence;
    uint16_t samples;
    uint16_t padding;
    uint32_t size;
    void (*callback)(void* userdata, uint8_t* stream, int len);
    void* userdata;
} bench_AudioSpec;

enum { RATE = 22050, BLOCK = 128, BLOCK_BYTES = BLOCK * 4 };

static pthread_once_t once = PTHREAD_ONCE_INIT;
static double frametime = 1.0 / 60.0;
static FILE* replay;
static int gpio_on;
static int gpio_fd = -1;
static uint32_t word;        /* the button word of this frame */
static long word_left;       /* frames the word still holds */
static int replay_ended;
static long ended_frames;    /* frames since the recording ended */
enum { END_WORD = 0x0C00, END_WAIT = 1800 };
static long frames;          /* flips so far */
/* The clock starts at a fixed time, the same in every run: the game's frame
 * times (float seconds since its start) round the same way each time. */
static const long BASE_SEC = 1000000000;

static pthread_mutex_t audio_lock;  /* SDL_LockAudio's (recursive) */
static pthread_mutex_t step_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t step_cond = PTHREAD_COND_INITIALIZER;
static bench_AudioSpec spec;
static int audio_open, audio_paused = 1, audio_quit;
static long blocks_due, blocks_done;
static pthread_t audio_thread;
static FILE* audio_out;

static void init(void) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&audio_lock, &a);
    const char* r = getenv("QX_BENCH_REPLAY");
    if (r && *r) {
        replay = fopen(r, "r");
        if (!replay) fprintf(stderr, "bench_shim: cannot read %s\n", r);
    }
    const char* g = getenv("QX_BENCH_GPIO");
    gpio_on = g && *g == '1';
    /* The frame time is the recording's first "frametime" line. */
    if (replay) {
        char line[512];
        while (fgets(line, sizeof line, replay)) {
            double v;
            if (sscanf(line, " frametime %lf", &v) == 1 && v > 0) {
                frametime = v;
                break;
            }
        }
        rewind(replay);
    }
    const char* o = getenv("QX_BENCH_AUDIO");
    if (o && *o) audio_out = fopen(o, "wb");
}

static void setup(void) { pthread_once(&once, init); }

static void* next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "bench_shim: no %s\n", name);
        abort();
    }
    return f;
}

/* The next frame's button word from the recording. */
static void advance_buttons(void) {
    if (!replay || !gpio_on) return;
    if (word_left > 0 && --word_left > 0) return;
    char line[512];
    while (!replay_ended && fgets(line, sizeof line, replay)) {
        char* p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '#' || *p == '\n' || *p == '\r' || *p == 0) continue;
        if (!strncmp(p, "frametime", 9)) continue;
        if (!strncmp(p, "end", 3)) {
            replay_ended = 1;
            break;
        }
        char* e;
        unsigned long w = strtoul(p, &e, 16);
        if (e == p) continue;
        long n = 1;
        char* star = strchr(p, '*');
        if (star) n = strtol(star + 1, NULL, 10);
        if (n < 1) continue;
        word = (uint32_t)w;
        word_left = n;
        return;
    }
    /* After the recording: L + R, which ends the game from every screen. */
    word = END_WORD;
    word_left = 0;
    replay_ended = 1;
}

int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz;
    setup();
    double t = (double)frames * frametime;
    long sec = (long)t;
    tv->tv_sec = BASE_SEC + sec;
    tv->tv_usec = (long)((t - (double)sec) * 1e6);
    return 0;
}

static int open_common(const char* name, const char* path, int flags, va_list ap) {
    setup();
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))next(name);
    if (gpio_on && path && !strcmp(path, "/dev/GPIO")) {
        gpio_fd = real("/dev/null", O_RDONLY);
        advance_buttons();
        return gpio_fd;
    }
    return real(path, flags, (flags & O_CREAT) ? va_arg(ap, int) : 0);
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    int fd = open_common("open", path, flags, ap);
    va_end(ap);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    int fd = open_common("open64", path, flags, ap);
    va_end(ap);
    return fd;
}

ssize_t read(int fd, void* buf, size_t n) {
    static ssize_t (*real)(int, void*, size_t);
    if (!real) real = (ssize_t (*)(int, void*, size_t))next("read");
    if (fd >= 0 && fd == gpio_fd) {
        if (n < sizeof word) return 0;
        memcpy(buf, &word, sizeof word);
        return sizeof word;
    }
    return real(fd, buf, n);
}

int close(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))next("close");
    if (fd >= 0 && fd == gpio_fd) gpio_fd = -1;
    return real(fd);
}

static void* audio_main(void* unused) {
    (void)unused;
    uint8_t block[BLOCK_BYTES];
    pthread_mutex_lock(&step_lock);
    for (;;) {
        while (!audio_quit && blocks_done >= blocks_due) pthread_cond_wait(&step_cond, &step_lock);
        if (audio_quit) break;
        pthread_mutex_unlock(&step_lock);
        pthread_mutex_lock(&audio_lock);
        memset(block, 0, sizeof block);
        if (!audio_paused) spec.callback(spec.userdata, block, BLOCK_BYTES);
        pthread_mutex_unlock(&audio_lock);
        if (audio_out) fwrite(block, 1, sizeof block, audio_out);
        pthread_mutex_lock(&step_lock);
        ++blocks_done;
        pthread_cond_broadcast(&step_cond);
    }
    pthread_mutex_unlock(&step_lock);
    return NULL;
}

int SDL_OpenAudio(bench_AudioSpec* want, bench_AudioSpec* got) {
    setup();
    if (audio_open || !want || !want->callback) return -1;
    spec = *want;
    spec.freq = RATE;
    spec.format = 0x8010; /* AUDIO_S16LSB */
    spec.channels = 2;
    spec.samples = BLOCK;
    spec.size = BLOCK_BYTES;
    if (got) *got = spec;
    audio_open = 1;
    audio_paused = 1;
    audio_quit = 0;
    blocks_done = blocks_due = (long)((double)frames * frametime * RATE / BLOCK);
    pthread_create(&audio_thread, NULL, audio_main, NULL);
    return 0;
}

void SDL_PauseAudio(int on) {
    pthread_mutex_lock(&audio_lock);
    audio_paused = on;
    pthread_mutex_unlock(&audio_lock);
}

/* The audio lock's two ends, by names of their own for the benchmark's marks
 * (SDL's library has functions of the same names as the two below). */
__attribute__((noinline, visibility("default"))) void qx_bench_audio_lock(void) {
    pthread_mutex_lock(&audio_lock);
}

__attribute__((noinline, visibility("default"))) void qx_bench_audio_unlock(void) {
    pthread_mutex_unlock(&audio_lock);
}

void SDL_LockAudio(void) {
    setup();
    qx_bench_audio_lock();
}

void SDL_UnlockAudio(void) { qx_bench_audio_unlock(); }

int SDL_GetAudioStatus(void) { return !audio_open ? 0 : audio_paused ? 2 : 1; }

void SDL_CloseAudio(void) {
    if (!audio_open) return;
    pthread_mutex_lock(&step_lock);
    audio_quit = 1;
    pthread_cond_broadcast(&step_cond);
    pthread_mutex_unlock(&step_lock);
    pthread_join(audio_thread, NULL);
    audio_open = 0;
    if (audio_out) fflush(audio_out);
}

/* The sound of the frame that just ended, with the main thread waiting. */
static void run_audio(void) {
    if (!audio_open) return;
    pthread_mutex_lock(&step_lock);
    blocks_due = (long)((double)frames * frametime * RATE / BLOCK);
    pthread_cond_broadcast(&step_cond);
    while (blocks_done < blocks_due) pthread_cond_wait(&step_cond, &step_lock);
    pthread_mutex_unlock(&step_lock);
}

int SDL_Flip(void* screen) {
    setup();
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))next("SDL_Flip");
    int rc = real(screen);
    ++frames;
    run_audio();
    if (gpio_on) {
        /* A game that has not ended by itself long after the recording's end
         * is ended here, with the sound thread stopped first. */
        if (replay_ended && ++ended_frames > END_WAIT) {
            SDL_CloseAudio();
            if (audio_out) fclose(audio_out);
            _exit(0);
        }
        advance_buttons();
    }
    return rc;
}
