#ifndef SHA1_H
#define SHA1_H

// The SHA-1 digest (FIPS 180-1).

// Writes the 20-byte digest of the length bytes at data to digest, each state
// word most significant byte first. A null or negative-length input is taken as
// no data; a null digest is left alone.
void calc_sha1(const void* data, int length, unsigned char* digest);

// The compression of one 64-byte block, held in w as 16 words (first byte most
// significant) and used as the rolling 16-word schedule, into the five-word state.
void innerHash(unsigned int* state, unsigned int* w);

// Sets the 16 words of w to 0.
void clearWBuffert(unsigned int* w);

// value rotated left by steps bits (steps taken modulo 32).
unsigned int rol(unsigned int value, unsigned int steps);

#endif
