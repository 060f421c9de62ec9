#include "ReedSolomonSector520.h"

constexpr ReedSolomonTables<10, 6> kReedSolomonGf10R6 =
    MakeReedSolomonTables<10, 6>(BinaryGaloisField(10, 0x409), 0);

static_assert(kReedSolomonGf10R6.generator[5] == 0x03F && kReedSolomonGf10R6.generator[4] == 0x326 &&
                  kReedSolomonGf10R6.generator[3] == 0x3EE && kReedSolomonGf10R6.generator[2] == 0x011 &&
                  kReedSolomonGf10R6.generator[1] == 0x1C7 && kReedSolomonGf10R6.generator[0] == 0x120,
              "g(x) of roots alpha^0..alpha^5");

namespace {

constexpr unsigned kSymbolBits = 10;
constexpr unsigned kRoots = 6;
constexpr unsigned kLeadingZeroBits = 4;

struct ReversedBytes {
    u8 value[256] = {};
};

constexpr ReversedBytes MakeReversedBytes() {
    ReversedBytes t;
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
        t.value[v] = u8(r);
    }
    return t;
}

constexpr ReversedBytes kReversed = MakeReversedBytes();
constexpr u32 kPackedBytes = (ReedSolomonSector520::kDataBytes * kSymbolBits + 7) / 8;

// The symbols as the encoder's packed feed: 10 bits each, lowest bit first.
void PackSymbols(const u8* data, u8* packed) {
    u32 acc = 0, held = 0, out = 0;
    for (u32 i = 0; i < ReedSolomonSector520::kDataBytes; ++i) {
        acc |= u32(kReversed.value[data[i]]) << (held + 2);
        held += kSymbolBits;
        while (held >= 8) {
            packed[out++] = u8(acc);
            acc >>= 8;
            held -= 8;
        }
    }
    if (held) packed[out] = u8(acc);
}

}  // namespace

void ReedSolomonSector520::Encode(const u8* data, u8 parity[kParityBytes]) {
    u8 packed[kPackedBytes];
    PackSymbols(data, packed);
    u16 symbols[kRoots];
    ReedSolomon::Remainder(kReedSolomonGf10R6, packed, kPackedBytes, ReedSolomon::Feed::PackedBit0First, symbols);
    // String bit p (p = 0 first) is bit 63 - p of `bits`.
    u64 bits = 0;
    unsigned position = kLeadingZeroBits;
    for (unsigned k = kRoots; k-- > 0;)
        for (unsigned b = 0; b < kSymbolBits; ++b, ++position) bits |= u64((symbols[k] >> b) & 1) << (63 - position);
    for (u32 i = 0; i < kParityBytes; ++i) parity[i] = u8(bits >> (56 - 8 * i));
}
