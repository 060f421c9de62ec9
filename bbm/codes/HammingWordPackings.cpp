#include "HammingWordPackings.h"

#include "NandHammingEcc.h"

namespace {

// Bits 0 .. count-1 of a word from `bit(k)`.
template <class Bit>
u32 Gather(u32 count, Bit bit) {
    u32 word = 0;
    for (u32 k = 0; k < count; ++k) word |= u32(bit(k)) << k;
    return word;
}

// Byte-index bits of a buffer of `bytes` bytes.
u32 IndexBits(u32 bytes) { return bytes > 1 ? 32 - u32(__builtin_clz(bytes - 1)) : 0; }

}  // namespace

u32 BitAddressCheckWord(const u8* data, u32 bytes) {
    const NandHammingEcc code(data, bytes);
    const u32 addressBits = 3 + IndexBits(bytes);
    const u32 x = Gather(addressBits, [&](u32 k) { return code.P1(k); });
    const bool oddCount = code.P0(0) != code.P1(0);
    return x << 16 | ((oddCount ? ~x : x) & 0xFFFF);
}

u32 ManagementCodeWord(const u8* data, u32 bytes) {
    const NandHammingEcc code(data, bytes);
    const u32 lineParities = 2 * IndexBits(bytes);
    const u32 column = Gather(6, [&](u32 n) { return code.CP(n); });
    const u32 line = Gather(lineParities < 14 ? lineParities : 14, [&](u32 n) { return code.LP(n); });
    return column << 16 | line;
}
