// Pixel formats of the blitters (internal to drv/drv_blit*.cpp).
//
// Px<bits> describes one depth: bytes per pixel, the three colour fields (red,
// green, blue as mask and shift), how a pixel is read and written at index i of
// a row, and the conversion of a 0x00RRGGBB colour. Everything is constexpr or
// forced inline, so a loop written once over Px<bits> compiles to a separate,
// call-free loop per depth.
//
// Channel arithmetic: products are shifted right by 8 and fields masked back.
// Weighted blends work on all three fields at once in a 64-bit word (blend);
// the effects split the channels out to 0 ... max (combine).
#pragma once
#include <cstdint>
#include <cstring>

#define QX_INLINE inline __attribute__((always_inline))

// Some loops have two forms with the same bits: a portable one, which is what
// the ARM9 runs, and where SSE2 is there one that compilers turn into vector
// code, several times faster there. QX_BLIT_PORTABLE forces the portable forms
// (the tests build both).
#if defined(__SSE2__) && !defined(QX_BLIT_PORTABLE)
#define QX_BLIT_VECTOR 1
#else
#define QX_BLIT_VECTOR 0
#endif

// The fade of 16-bit pixels (drv_blit_fx.cpp) takes two at a time with 32-bit
// multiplies where 64-bit ones are dear, on 32-bit targets such as the ARM9;
// 64-bit ones blend a pixel with one. QX_BLIT_PAIRS=1 forces the pairs (the
// tests of the portable forms build them, as the handheld runs them).
#ifndef QX_BLIT_PAIRS
#if UINTPTR_MAX > 0xFFFFFFFFu
#define QX_BLIT_PAIRS 0
#else
#define QX_BLIT_PAIRS 1
#endif
#endif

namespace drvblit {

typedef uint16_t __attribute__((may_alias)) u16a;
typedef uint32_t __attribute__((may_alias)) u32a;

// Multipliers of the wide blend (see blend below). They are read at run time
// into a Wide before a loop on purpose: a multiply by a known constant is
// spelled out by compilers as a chain of shifts and adds, five or six
// instructions per pixel where one multiply does.
//   copy16:   three copies of a 16-bit pixel, 16 bits apart
//   gather16: moves the spread fields of 8/15/16-bit pixels back together
//             into bits 48-63
//   copy24:   two copies of a 24-bit pixel, 24 bits apart
//   gather24: moves the spread bytes back together into bits 32-55
struct Wide {
    uint64_t copy16, gather16, copy24, gather24;
};
extern Wide wide_multipliers;
QX_INLINE Wide wide() { return wide_multipliers; }

template <int BITS> struct Px;

template <> struct Px<8> {
    static constexpr int bytes = 1;
    static constexpr uint32_t m0 = 0xE0, m1 = 0x1C, m2 = 0x03;
    static constexpr int s0 = 5, s1 = 2, s2 = 0;
    static constexpr uint32_t keymask = 0xFF;  // bits compared by colour keys
    static constexpr uint32_t extra = 0;       // bits copied along from the source
    static QX_INLINE uint32_t get(const uint8_t* p, int i) { return p[i]; }
    static QX_INLINE void put(uint8_t* p, int i, uint32_t v) { p[i] = (uint8_t)v; }
    static QX_INLINE uint32_t conv(uint32_t c) {
        return ((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) | ((c >> 6) & 3);
    }
    static constexpr uint64_t wide_mask = 0x000000E0001C0003ull;
    static QX_INLINE uint64_t spread(uint32_t p, const Wide& k) { return (p * k.copy16) & wide_mask; }
    static QX_INLINE uint32_t pack(uint64_t x, const Wide& k) { return (uint32_t)((x * k.gather16) >> 48) & 0xFF; }
};

template <> struct Px<15> {
    static constexpr int bytes = 2;
    static constexpr uint32_t m0 = 0x7C00, m1 = 0x3E0, m2 = 0x1F;
    static constexpr int s0 = 10, s1 = 5, s2 = 0;
    static constexpr uint32_t keymask = 0xFFFF;
    static constexpr uint32_t extra = 0;
    static QX_INLINE uint32_t get(const uint8_t* p, int i) { return ((const u16a*)p)[i]; }
    static QX_INLINE void put(uint8_t* p, int i, uint32_t v) { ((u16a*)p)[i] = (uint16_t)v; }
    static QX_INLINE uint32_t conv(uint32_t c) {
        return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
    }
    static constexpr uint64_t wide_mask = 0x00007C0003E0001Full;
    static QX_INLINE uint64_t spread(uint32_t p, const Wide& k) { return (p * k.copy16) & wide_mask; }
    static QX_INLINE uint32_t pack(uint64_t x, const Wide& k) { return (uint32_t)((x * k.gather16) >> 48); }
};

template <> struct Px<16> {
    static constexpr int bytes = 2;
    static constexpr uint32_t m0 = 0xF800, m1 = 0x7E0, m2 = 0x1F;
    static constexpr int s0 = 11, s1 = 5, s2 = 0;
    static constexpr uint32_t keymask = 0xFFFF;
    static constexpr uint32_t extra = 0;
    static QX_INLINE uint32_t get(const uint8_t* p, int i) { return ((const u16a*)p)[i]; }
    static QX_INLINE void put(uint8_t* p, int i, uint32_t v) { ((u16a*)p)[i] = (uint16_t)v; }
    static QX_INLINE uint32_t conv(uint32_t c) {
        return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
    }
    static constexpr uint64_t wide_mask = 0x0000F80007E0001Full;
    static QX_INLINE uint64_t spread(uint32_t p, const Wide& k) { return (p * k.copy16) & wide_mask; }
    static QX_INLINE uint32_t pack(uint64_t x, const Wide& k) { return (uint32_t)((x * k.gather16) >> 48); }
};

template <> struct Px<24> {
    static constexpr int bytes = 3;
    static constexpr uint32_t m0 = 0xFF0000, m1 = 0xFF00, m2 = 0xFF;
    static constexpr int s0 = 16, s1 = 8, s2 = 0;
    static constexpr uint32_t keymask = 0xFFFFFF;
    static constexpr uint32_t extra = 0;
    static QX_INLINE uint32_t get(const uint8_t* p, int i) {
        p += 3 * i;
        return p[0] | (p[1] << 8) | ((uint32_t)p[2] << 16);
    }
    static QX_INLINE void put(uint8_t* p, int i, uint32_t v) {
        p += 3 * i;
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    }
    static QX_INLINE uint32_t conv(uint32_t c) { return c & 0xFFFFFF; }
    static constexpr uint64_t wide_mask = 0x000000FF00FF00FFull;
    static QX_INLINE uint64_t spread(uint32_t p, const Wide& k) {
        return ((p & 0xFFFFFF) * k.copy24) & wide_mask;
    }
    static QX_INLINE uint32_t pack(uint64_t x, const Wide& k) { return (uint32_t)((x * k.gather24) >> 32); }
};

template <> struct Px<32> {
    static constexpr int bytes = 4;
    static constexpr uint32_t m0 = 0xFF0000, m1 = 0xFF00, m2 = 0xFF;
    static constexpr int s0 = 16, s1 = 8, s2 = 0;
    static constexpr uint32_t keymask = 0xFFFFFF;
    static constexpr uint32_t extra = 0xFF000000;
    static QX_INLINE uint32_t get(const uint8_t* p, int i) { return ((const u32a*)p)[i]; }
    static QX_INLINE void put(uint8_t* p, int i, uint32_t v) { ((u32a*)p)[i] = v; }
    static QX_INLINE uint32_t conv(uint32_t c) { return c; }
    static constexpr uint64_t wide_mask = 0x000000FF00FF00FFull;
    static QX_INLINE uint64_t spread(uint32_t p, const Wide& k) {
        return ((p & 0xFFFFFF) * k.copy24) & wide_mask;
    }
    static QX_INLINE uint32_t pack(uint64_t x, const Wide& k) { return (uint32_t)((x * k.gather24) >> 32); }
};

// All three fields of D moved toward S by weight w (0-256) at once. The fields
// are spread apart in a 64-bit word with room for the product (8 bits above
// each), and D + ((S - D) * w >> 8) is computed as the equal, never negative
// (D * 256 + (S - D) * w) >> 8 of each field: the sum is exact even though
// the packed difference borrows across fields, so one multiply serves all
// three channels and the result is that of the per-channel formula bit for bit.
template <class P>
QX_INLINE uint32_t blend(const Wide& k, uint32_t d, uint32_t s, int w) {
    const uint64_t xd = P::spread(d, k), xs = P::spread(s, k);
    const uint64_t t = (xd << 8) + (xs - xd) * (uint64_t)(uint32_t)w;
    return P::pack((t >> 8) & P::wide_mask, k) | (s & P::extra);
}

// The same formula field by field in place (masked, not shifted down). Used
// where a compiler can turn the loop into vector code (see drv_blit_fx.cpp);
// the bits are those of blend.
template <uint32_t M, int S>
QX_INLINE uint32_t blend_field(uint32_t d, uint32_t s, int w) {
    if constexpr (M <= 0xFFFF) {
        const int df = (int)(d & M), sf = (int)(s & M);
        return (uint32_t)(df + (((sf - df) * w) >> 8)) & M;
    } else {
        const int df = (int)((d >> S) & (M >> S)), sf = (int)((s >> S) & (M >> S));
        return ((uint32_t)(df + (((sf - df) * w) >> 8)) << S) & M;
    }
}

template <class P>
QX_INLINE uint32_t blend_by_fields(uint32_t d, uint32_t s, int w) {
    return blend_field<P::m0, P::s0>(d, s, w) | blend_field<P::m1, P::s1>(d, s, w) |
           blend_field<P::m2, P::s2>(d, s, w) | (s & P::extra);
}

// Per-channel combination in channel units: f(d, s, max) returns 0 ... max.
template <class P, class F>
QX_INLINE uint32_t combine(uint32_t d, uint32_t s, F f) {
    constexpr int x0 = (int)(P::m0 >> P::s0), x1 = (int)(P::m1 >> P::s1), x2 = (int)(P::m2 >> P::s2);
    uint32_t r = ((uint32_t)f((int)((d >> P::s0) & x0), (int)((s >> P::s0) & x0), x0) << P::s0) & P::m0;
    r |= ((uint32_t)f((int)((d >> P::s1) & x1), (int)((s >> P::s1) & x1), x1) << P::s1) & P::m1;
    r |= ((uint32_t)f((int)((d >> P::s2) & x2), (int)((s >> P::s2) & x2), x2) << P::s2) & P::m2;
    return r | (s & P::extra);
}

// ARM code (not Thumb) stores eight registers at once: fills write their
// words in such bursts (see fill_pixels).
#if defined(__arm__) && !defined(__thumb__) && !QX_BLIT_VECTOR
#define QX_BLIT_BURSTS 1
// bursts x 8 words from q, all the word w.
QX_INLINE uint32_t* store_bursts(uint32_t* q, long bursts, uint32_t w) {
    uint32_t a = w, b = w, c = w, d = w, e = w, f = w, g = w, h = w;
    // Eight registers of their own: compilers would otherwise give the same
    // value one register, and the store would write a single word.
    __asm__("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g), "+r"(h));
    __asm__ volatile(
        "1: stmia %0!, {%2, %3, %4, %5, %6, %7, %8, %9}\n"
        "   subs %1, %1, #1\n"
        "   bne 1b\n"
        : "+r"(q), "+r"(bursts)
        : "r"(a), "r"(b), "r"(c), "r"(d), "r"(e), "r"(f), "r"(g), "r"(h)
        : "cc", "memory");
    return q;
}
#else
#define QX_BLIT_BURSTS 0
#endif

// n pixels from p with pixel value px, as 32-bit words (16 and 32 bits).
template <class P>
QX_INLINE void fill_words(uint8_t* p, long n, uint32_t px) {
    if (P::bytes == 2 && ((uintptr_t)p & 2) && n > 0) {
        P::put(p, 0, px);
        p += 2;
        --n;
    }
    const uint32_t word = P::bytes == 2 ? (px & 0xFFFF) | (px << 16) : px;
    u32a* q = (u32a*)p;
    long words = P::bytes == 2 ? n >> 1 : n;
#if QX_BLIT_BURSTS
    if (words >= 8) {
        q = store_bursts((uint32_t*)q, words >> 3, word);
        words &= 7;
    }
#endif
    for (; words >= 4; words -= 4, q += 4) {  // four stores a step: x86 makes it vector code
        q[0] = word;
        q[1] = word;
        q[2] = word;
        q[3] = word;
    }
    for (; words > 0; --words) *q++ = word;
    if (P::bytes == 2 && (n & 1)) P::put((uint8_t*)q, 0, px);
}

// Fills w x h pixels from drow (rows pitch bytes apart) with pixel value px.
// The ARM9 writes memory best in bursts of several words (its store-multiple
// instruction): the word fill does so on ARM (QX_BLIT_BURSTS), and where the
// word loop becomes vector code (QX_BLIT_VECTOR); both fill everything
// themselves, with no loads. Elsewhere the first row is written word by word
// and every further row copied from it by the C library's memcpy, which
// writes in bursts. Bytes go to memset, and so do 24-bit pixels of three
// equal bytes (black, white).
template <class P>
QX_INLINE void fill_pixels(uint8_t* drow, int pitch, int w, int h, uint32_t px) {
    if (w <= 0 || h <= 0) return;
    const size_t rowbytes = (size_t)w * P::bytes;
    if (P::bytes == 1 || (P::bytes == 3 && ((px ^ (px >> 8)) & 0xFFFF) == 0)) {
        if (rowbytes == (size_t)pitch) {
            memset(drow, (int)(px & 0xFF), rowbytes * h);  // whole rows: one run
        } else {
            for (int j = 0; j < h; ++j, drow += pitch) memset(drow, (int)(px & 0xFF), rowbytes);
        }
        return;
    }
    if constexpr (P::bytes == 2 || P::bytes == 4) {
        if (QX_BLIT_VECTOR || QX_BLIT_BURSTS) {
            if (rowbytes == (size_t)pitch) {
                fill_words<P>(drow, (long)w * h, px);
            } else {
                for (int j = 0; j < h; ++j, drow += pitch) fill_words<P>(drow, w, px);
            }
            return;
        }
        fill_words<P>(drow, w, px);
    } else {
        for (int i = 0; i < w; ++i) P::put(drow, i, px);
    }
    for (int j = 1; j < h; ++j) memcpy(drow + (size_t)j * pitch, drow, rowbytes);
}

}  // namespace drvblit
