/*
 * Hashes a whole buffer in one call and keeps nothing between calls. calc_sha1 sets up five state
 * words, feeds each full 64-byte block through innerHash, then pads the remainder and writes the
 * state out as bytes. The 16 words of w serve as both block input and scratch space: innerHash
 * overwrites them, so they are refilled or cleared before each further block.
 */
#include "sha1.h"

#include <cstdint>

unsigned int rol(unsigned int value, unsigned int steps)
{
    steps &= 31u;
    // Shifting a 32-bit value right by 32 is undefined, so a count of 0 (or 32, masked to 0)
    // leaves here.
    if (steps == 0)
        return value;
    return (value << steps) | (value >> (32u - steps));
}

void clearWBuffert(unsigned int* w)
{
    if (!w)
        return;
    for (int i = 0; i < 16; ++i)
        w[i] = 0;
}

void innerHash(unsigned int* state, unsigned int* w)
{
    if (!state || !w)
        return;
    unsigned int a = state[0];
    unsigned int b = state[1];
    unsigned int c = state[2];
    unsigned int d = state[3];
    unsigned int e = state[4];

    auto step = [&](unsigned int f, unsigned int k, unsigned int word) {
        const unsigned int t = rol(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    };
    // Word i of the schedule: the block itself for the first 16 rounds, then
    // each new word replaces the one 16 rounds older.
    auto word = [w](int i) {
        if (i < 16)
            return w[i];
        // Modulo 16, the offsets 13, 8 and 2 reach 3, 8 and 14 rounds back: round 16 reads w[13],
        // w[8], w[2] and w[0], then overwrites w[0].
        const int j = i & 15;
        w[j] = rol(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[j], 1);
        return w[j];
    };

    // i runs on through all four loops, because word(i) must be called once per round in rising
    // order.
    int i = 0;
    for (; i < 20; ++i)
        step((b & c) | (~b & d), 0x5a827999u, word(i));
    for (; i < 40; ++i)
        step(b ^ c ^ d, 0x6ed9eba1u, word(i));
    for (; i < 60; ++i)
        step((b & c) | (b & d) | (c & d), 0x8f1bbcdcu, word(i));
    for (; i < 80; ++i)
        step(b ^ c ^ d, 0xca62c1d6u, word(i));

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void calc_sha1(const void* data, int length, unsigned char* digest)
{
    if (!digest)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || length < 0)
        length = 0;

    unsigned int state[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
    unsigned int w[16];

    // Whole blocks.
    int done = 0;
    for (; length - done >= 64; done += 64) {
        for (int i = 0; i < 16; ++i) {
            const unsigned char* p = bytes + done + 4 * i;
            w[i] = (unsigned int)p[0] << 24 | (unsigned int)p[1] << 16 | (unsigned int)p[2] << 8 | p[3];
        }
        innerHash(state, w);
    }

    // The tail, the 0x80 marker and, in the last 8 bytes of the final block,
    // the message length in bits as a 64-bit number.
    clearWBuffert(w);
    const int tail = length - done;
    for (int i = 0; i < tail; ++i)
        w[i >> 2] |= (unsigned int)bytes[done + i] << ((3 - (i & 3)) << 3);
    w[tail >> 2] |= 0x80u << ((3 - (tail & 3)) << 3);
    // With 56 tail bytes the marker already lands in w[14], where the length belongs, so the
    // length moves to an extra block. With 55 it still fits.
    if (tail >= 56) {
        innerHash(state, w);
        clearWBuffert(w);
    }
    const uint64_t bits = static_cast<uint64_t>(length) * 8u;
    w[14] = static_cast<unsigned int>(bits >> 32);
    w[15] = static_cast<unsigned int>(bits & 0xffffffffu);
    innerHash(state, w);

    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<unsigned char>(state[i >> 2] >> ((3 - (i & 3)) << 3));
}
