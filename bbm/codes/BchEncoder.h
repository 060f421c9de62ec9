// Systematic binary BCH parity: the remainder of m(x) * x^deg divided by
// the code's generator g(x) (BchGenerator.h), where the fed bits form m(x)
// with the first fed bit as its highest coefficient. No decoder: the
// schemes only write parity that the target checks.
//
// Design. An instance is the generator's tables plus three choices, so a
// code used by a scheme is stated in one line:
//   - the code: m and the field polynomial with t, or the generator itself,
//     built at compile time into a BchTables<words, slices> constant
//     (words = ceil(deg / 64); slices 8 = eight bytes a step, 8 x 2 KB a
//     word of remainder; 1 = one byte a step, 2 KB a word);
//   - the message: the bytes of each Feed, with a transform of their bytes
//     (Swap16: each 2-byte group exchanged; Reverse32: each 4-byte group
//     reversed; Complement: every bit inverted) and the bit order of each
//     byte (MsbFirst: bit 7 is fed first); FeedZeroBits appends zero bits.
//     A message made of parts with different transforms is several Feeds;
//   - the packing of the deg remainder bits into whole bytes (Packing):
//     coefficient order (HighFirst: x^(deg-1) first), the bit of a byte
//     that is filled first (bit 7 or bit 0), zero bits put before the
//     remainder, and whether the output bits are complemented.
// For example, 8-bit correction over GF(2^13), message as it stands, 13
// bytes with x^103 in bit 7 of byte 0:
//     BchEncoder::Encode(kBchGf13T8, data, 512, parity);
//
// Speed: the remainder is held in local 64-bit words (registers) while a
// Feed runs and folds eight message bytes per step through eight 256-entry
// tables (slicing), the same method as a slicing CRC. The steps are written
// out for each word count, so a remainder of up to four words stays in
// registers and each table entry costs one load per word.
#pragma once

#include "BchGenerator.h"
#include "Types.h"

class BchEncoder {
public:
    enum BitOrder : u8 { MsbFirst = 0, LsbFirst = 1 };
    enum Transform : u8 { None = 0, Swap16 = 1, Reverse32 = 2, Complement = 4 };

    struct Packing {
        bool highFirst = true;     // x^(deg-1) is the first output bit, else x^0
        bool bit7First = true;     // each byte is filled from bit 7 down, else from bit 0 up
        u8 leadingZeroBits = 0;    // zero bits before the remainder (below 64)
        bool complement = false;   // every output bit, padding included, inverted
    };
    static constexpr Packing kHighFirstMsb{true, true, 0, false};
    static constexpr Packing kLowFirstLsb{false, false, 0, false};

    template <unsigned kWords, unsigned kSlices>
    explicit BchEncoder(const BchTables<kWords, kSlices>& tables)
        : m_tables(&tables.slice[0][0][0]), m_degree(tables.degree), m_words(kWords), m_slices(kSlices),
          m_topAligned(tables.topAligned) {
        Begin();
    }

    // One-shot form: the parity of `bytes` bytes fed as given.
    template <unsigned kWords, unsigned kSlices>
    static void Encode(const BchTables<kWords, kSlices>& tables, const u8* data, u32 bytes, u8* parity,
                       u8 transform = None, BitOrder order = MsbFirst, const Packing& packing = kHighFirstMsb) {
        BchEncoder encoder(tables);
        encoder.Feed(data, bytes, transform, order);
        encoder.Finish(parity, packing);
    }

    // Clears the remainder for a new message.
    void Begin();
    // Feeds `bytes` bytes. The transform's groups start at data[0]; a last
    // group cut short by `bytes` is fed as it stands.
    void Feed(const u8* data, u32 bytes, u8 transform = None, BitOrder order = MsbFirst);
    void FeedZeroBits(u32 bits);
    // Bytes Finish writes: ceil((leading zero bits + deg) / 8).
    u32 ParityBytes(const Packing& packing = kHighFirstMsb) const;
    // Writes the packed remainder; bits after it in the last byte are zero
    // (one when complemented).
    void Finish(u8* parity, const Packing& packing = kHighFirstMsb) const;
    u32 Degree() const { return m_degree; }

private:
    // Message forms with a loop of their own: bytes as they stand, bytes
    // fed bit 0 first, any other transform.
    enum { kAsStands, kBit0First, kAnyForm };
    template <unsigned kWords, int kForm>
    void FeedSlices(const u8* data, u32 blocks, u8 transform, BitOrder order);
    template <unsigned kWords>
    void FeedBytes(const u8* data, u32 bytes, u32 groupStart, u8 transform, BitOrder order);

    const u64* m_tables;  // [slice][word][byte value]
    u32 m_degree;
    u32 m_words;
    u32 m_slices;
    const u64* m_topAligned;
    u64 m_rem[4];  // left-aligned remainder between Feeds
};
