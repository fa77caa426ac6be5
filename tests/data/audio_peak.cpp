// audio_peak <raw file>: the loudest sample of the game's mixed output as SDL's
// disk audio driver wrote it (signed 16-bit, native order, any channels).
// Ends with 0 when it lies below -1 dBFS and above silence, 1 when not.
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: audio_peak <raw file>\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "audio_peak: cannot read %s\n", argv[1]);
        return 1;
    }
    short buf[4096];
    size_t n;
    long long count = 0;
    int peak = 0;
    while ((n = fread(buf, sizeof buf[0], 4096, f)) > 0) {
        for (size_t i = 0; i < n; i++) {
            int v = std::abs((int)buf[i]);
            if (v > peak) peak = v;
        }
        count += (long long)n;
    }
    fclose(f);
    // -1 dBFS: 10^(-1/20) of full scale.
    const int limit = (int)(32767.0 * std::pow(10.0, -1.0 / 20.0));
    double dbfs = peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -INFINITY;
    printf("audio_peak: %lld samples, peak %d (%.2f dBFS), limit %d\n", count, peak, dbfs, limit);
    if (count < 22050) {
        fprintf(stderr, "audio_peak: less than a second of sound\n");
        return 1;
    }
    // Music plays during every replay: a quiet output means it went missing.
    if (peak < 1000 || peak >= limit) return 1;
    return 0;
}
