// The update and final steps that MD5, SHA-1 and SHA-256 share. They differ
// only in the compression, the byte order of the bit length and the byte
// order of the state words written out.
#ifndef ZR_CRYPTO_HASHCORE_H
#define ZR_CRYPTO_HASHCORE_H

#include <cstdint>
#include <cstring>

inline uint32_t HashLoadBe(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void HashStoreBe(uint8_t *p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

inline void HashStoreLe(uint8_t *p, uint32_t w) {
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

inline uint32_t HashRotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t HashRotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

typedef void (*zrhashcompress)(uint32_t *state, const uint8_t *block);
// count whole blocks in a row, for a hash that keeps its state in registers
// from one block to the next.
typedef void (*zrhashblocks)(uint32_t *state, const uint8_t *blocks, uint32_t count);

template <zrhashcompress Compress>
inline void HashBlocksOf(uint32_t *state, const uint8_t *blocks, uint32_t count) {
    for (; count != 0; --count, blocks += 64)
        Compress(state, blocks);
}

template <typename Context, zrhashcompress Compress, zrhashblocks Blocks = HashBlocksOf<Compress>>
inline void HashCoreUpdate(Context *context, const uint8_t *data, uint32_t length) {
    if (length == 0)
        return;
    uint32_t index = context->byteCount[0] & 63;
    context->byteCount[0] += length;
    if (context->byteCount[0] < length)
        context->byteCount[1]++;
    if (index != 0) {
        uint32_t room = 64 - index;
        if (length < room) {
            memcpy(context->buffer + index, data, length);
            return;
        }
        memcpy(context->buffer + index, data, room);
        Compress(context->state, context->buffer);
        data += room;
        length -= room;
    }
    // Whole blocks go straight from the caller's memory.
    if (length >= 64) {
        Blocks(context->state, data, length / 64);
        data += length & ~63u;
        length &= 63;
    }
    if (length != 0)
        memcpy(context->buffer, data, length);
}

template <typename Context, zrhashcompress Compress, bool BigEndianLength, bool BigEndianWords,
          int Words>
inline void HashCoreFinal(Context *context, uint8_t *digest) {
    static const uint8_t padding[64] = {0x80};
    uint32_t low = context->byteCount[0];
    uint32_t high = context->byteCount[1];
    uint32_t bitsLow = low << 3;
    uint32_t bitsHigh = (high << 3) | (low >> 29);
    uint8_t bitLength[8];
    if (BigEndianLength) {
        HashStoreBe(bitLength, bitsHigh);
        HashStoreBe(bitLength + 4, bitsLow);
    } else {
        HashStoreLe(bitLength, bitsLow);
        HashStoreLe(bitLength + 4, bitsHigh);
    }
    uint32_t index = low & 63;
    uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    HashCoreUpdate<Context, Compress>(context, padding, padLength);
    HashCoreUpdate<Context, Compress>(context, bitLength, 8);
    for (int i = 0; i < Words; ++i) {
        if (BigEndianWords)
            HashStoreBe(digest + 4 * i, context->state[i]);
        else
            HashStoreLe(digest + 4 * i, context->state[i]);
    }
}

#endif
