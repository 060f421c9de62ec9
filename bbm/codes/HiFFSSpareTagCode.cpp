#include "HiFFSSpareTagCode.h"

#include "ByteOrder.h"

namespace {

constexpr u32 kMasks[3] = {0x3E8A993Cu, 0xE1D1EE60u, 0x443F13C7u};
constexpr u32 kTagBytes = 6;

u32 Parity(u32 v) { return u32(__builtin_parity(v)); }

// For each mask, the parities of the low and of the high half of the masked
// value (the 16-bit value repeated in both halves), two bits a mask.
u8 FoldedParities(u32 value16) {
    const u32 both = value16 * 65537u;
    u32 c = 0;
    for (u32 mask : kMasks) {
        const u32 masked = both & mask;
        c = c * 4 + 2 * Parity(masked & 0xFFFFu) + Parity(masked >> 16);
    }
    return u8(c);
}

}  // namespace

void HiFFSSpareTagCode(const u8* tag, u8 code[3]) {
    const u32 a = ByteOrder::GetLe32(tag);
    const u32 x = (a & 0xFFFFu) ^ (a >> 16);
    const u32 y = Parity(a & 0xFFFFu) * 4 + Parity(a >> 16) * 2;
    code[0] = u8(~FoldedParities(x));
    code[1] = u8(~FoldedParities(y));
    u32 zeros = 0;
    for (u32 i = 0; i < kTagBytes; ++i) zeros += 8 - u32(__builtin_popcount(tag[i]));
    code[2] = u8(zeros);
}
