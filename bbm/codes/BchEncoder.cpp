#include "BchEncoder.h"

#include <cstring>
#include <utility>

namespace {

// Eight message bytes as one word, the first byte most significant.
inline u64 LoadFirstByteHigh(const u8* at) {
    u64 v;
    std::memcpy(&v, at, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline u64 ReverseBitsInBytes(u64 v) {
    v = (v >> 1 & 0x5555555555555555ull) | (v & 0x5555555555555555ull) << 1;
    v = (v >> 2 & 0x3333333333333333ull) | (v & 0x3333333333333333ull) << 2;
    return (v >> 4 & 0x0F0F0F0F0F0F0F0Full) | (v & 0x0F0F0F0F0F0F0F0Full) << 4;
}

inline u64 ReverseBits(u64 v) {
    v = ReverseBitsInBytes(v);
    return __builtin_bswap64(v);
}

inline u8 ReverseBits8(u8 v) { return u8(ReverseBitsInBytes(v)); }

// The transform and bit order applied to eight bytes loaded first-high.
inline u64 TransformWord(u64 d, u8 transform, BchEncoder::BitOrder order) {
    if (transform & BchEncoder::Swap16) d = (d >> 8 & 0x00FF00FF00FF00FFull) | (d & 0x00FF00FF00FF00FFull) << 8;
    if (transform & BchEncoder::Reverse32) {
        d = (d >> 8 & 0x00FF00FF00FF00FFull) | (d & 0x00FF00FF00FF00FFull) << 8;
        d = (d >> 16 & 0x0000FFFF0000FFFFull) | (d & 0x0000FFFF0000FFFFull) << 16;
    }
    if (transform & BchEncoder::Complement) d = ~d;
    if (order == BchEncoder::LsbFirst) d = ReverseBitsInBytes(d);
    return d;
}

}  // namespace

void BchEncoder::Begin() { std::memset(m_rem, 0, sizeof m_rem); }

namespace {

// Adds word w of slice `slice`'s entry for byte value `v` to the register.
template <unsigned kWords, unsigned kSlice, unsigned... kWord>
inline void AddWords(u64 (&r)[kWords], const u64* table, u64 v, std::integer_sequence<unsigned, kWord...>) {
    ((r[kWord] ^= table[(kSlice * kWords + kWord) * 256 + v]), ...);
}

// Adds slice `kSlice`'s entry for the byte of `x` it folds: byte 0 (the
// last of the eight) travels least, slice 0; written out per word, so the
// compiler keeps the register in registers for every word count.
template <unsigned kWords, unsigned kSlice>
inline void AddEntry(u64 (&r)[kWords], const u64* table, u64 x) {
    AddWords<kWords, kSlice>(r, table, (x >> (8 * kSlice)) & 0xFF, std::make_integer_sequence<unsigned, kWords>{});
}


}  // namespace

template <unsigned kWords, int kForm>
void BchEncoder::FeedSlices(const u8* data, u32 blocks, u8 transform, BitOrder order) {
    u64 r[kWords];
    for (unsigned w = 0; w < kWords; ++w) r[w] = m_rem[w];
    const u64* const table = m_tables;
    for (u32 b = 0; b < blocks; ++b, data += 8) {
        u64 d = LoadFirstByteHigh(data);
        if (kForm == kBit0First) d = ReverseBitsInBytes(d);
        if (kForm == kAnyForm) d = TransformWord(d, transform, order);
        const u64 x = r[0] ^ d;
        for (unsigned w = 0; w + 1 < kWords; ++w) r[w] = r[w + 1];
        r[kWords - 1] = 0;
        // The first byte has the furthest to travel: slice 7. Written out,
        // so each step is a shift, a byte extract and the table loads.
        AddEntry<kWords, 7>(r, table, x);
        AddEntry<kWords, 6>(r, table, x);
        AddEntry<kWords, 5>(r, table, x);
        AddEntry<kWords, 4>(r, table, x);
        AddEntry<kWords, 3>(r, table, x);
        AddEntry<kWords, 2>(r, table, x);
        AddEntry<kWords, 1>(r, table, x);
        AddEntry<kWords, 0>(r, table, x);
    }
    for (unsigned w = 0; w < kWords; ++w) m_rem[w] = r[w];
}

template <unsigned kWords>
void BchEncoder::FeedBytes(const u8* data, u32 bytes, u32 groupStart, u8 transform, BitOrder order) {
    const u32 group = (transform & Reverse32) ? 4 : (transform & Swap16) ? 2 : 1;
    u64 r[kWords];
    for (unsigned w = 0; w < kWords; ++w) r[w] = m_rem[w];
    for (u32 i = 0; i < bytes; ++i) {
        // Position i of the transformed stream takes byte i ^ (group - 1)
        // of its group, unless the group is cut short by the end.
        const u32 inGroup = (groupStart + i) % group;
        const u32 groupBegin = i - inGroup;
        u32 from = i;
        if (groupBegin + group <= bytes) from = groupBegin + (group - 1 - inGroup);
        u8 v = data[from];
        if (transform & Complement) v = u8(~v);
        if (order == LsbFirst) v = ReverseBits8(v);
        const u32 index = u32(r[0] >> 56) ^ v;
        for (unsigned w = 0; w + 1 < kWords; ++w) r[w] = r[w] << 8 | r[w + 1] >> 56;
        r[kWords - 1] <<= 8;
        for (unsigned w = 0; w < kWords; ++w) r[w] ^= m_tables[w * 256 + index];
    }
    for (unsigned w = 0; w < kWords; ++w) m_rem[w] = r[w];
}

void BchEncoder::Feed(const u8* data, u32 bytes, u8 transform, BitOrder order) {
    const u32 blocks = m_slices == 8 ? bytes / 8 : 0;
    const int form = transform != None ? kAnyForm : order == LsbFirst ? kBit0First : kAsStands;
    switch (m_words) {
#define BCH_FEED_CASE(W)                                                                 \
    case W:                                                                              \
        if (form == kAsStands)                                                           \
            FeedSlices<W, kAsStands>(data, blocks, transform, order);                    \
        else if (form == kBit0First)                                                     \
            FeedSlices<W, kBit0First>(data, blocks, transform, order);                   \
        else                                                                             \
            FeedSlices<W, kAnyForm>(data, blocks, transform, order);                     \
        FeedBytes<W>(data + 8 * blocks, bytes - 8 * blocks, 0, transform, order);        \
        break;
        BCH_FEED_CASE(1)
        BCH_FEED_CASE(2)
        BCH_FEED_CASE(3)
        BCH_FEED_CASE(4)
#undef BCH_FEED_CASE
        default:
            break;
    }
}

void BchEncoder::FeedZeroBits(u32 bits) {
    for (u32 i = 0; i < bits; ++i) {
        const bool feedback = m_rem[0] >> 63;
        for (u32 w = 0; w + 1 < m_words; ++w) m_rem[w] = m_rem[w] << 1 | m_rem[w + 1] >> 63;
        m_rem[m_words - 1] <<= 1;
        if (feedback)
            for (u32 w = 0; w < m_words; ++w) m_rem[w] ^= m_topAligned[w];
    }
}

u32 BchEncoder::ParityBytes(const Packing& packing) const { return (packing.leadingZeroBits + m_degree + 7) / 8; }

void BchEncoder::Finish(u8* parity, const Packing& packing) const {
    // The output bit stream, left-aligned in five words: padding, then the
    // remainder in the packing's coefficient order.
    u64 stream[5] = {};
    for (u32 w = 0; w < m_words; ++w) stream[w] = m_rem[w];
    if (!packing.highFirst) {
        // Reverse the deg-bit string: reverse all 64*words bits, then move
        // the deg meaningful bits back to the top.
        u64 reversed[4] = {};
        for (u32 w = 0; w < m_words; ++w) reversed[w] = ReverseBits(stream[m_words - 1 - w]);
        const u32 shift = 64 * m_words - m_degree;
        for (u32 w = 0; w < m_words; ++w) {
            u64 v = shift < 64 ? reversed[w] << shift : 0;
            if (shift && shift < 64 && w + 1 < m_words) v |= reversed[w + 1] >> (64 - shift);
            stream[w] = v;
        }
    }
    const u32 pad = packing.leadingZeroBits % 64;
    if (pad) {
        for (u32 w = 5; w-- > 1;) stream[w] = stream[w] >> pad | stream[w - 1] << (64 - pad);
        stream[0] >>= pad;
    }
    const u32 count = ParityBytes(packing);
    const u32 lastBits = (pad + m_degree) % 8;
    for (u32 i = 0; i < count; ++i) {
        u8 v = u8(stream[i / 8] >> (56 - 8 * (i % 8)));
        if (i + 1 == count && lastBits) v = u8(v & (0xFF00 >> lastBits));
        if (packing.complement) v = u8(~v);
        if (!packing.bit7First) v = ReverseBits8(v);
        parity[i] = v;
    }
}
