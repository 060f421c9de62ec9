#include "FFX3BlockMapPage.h"

#include <cstring>
#include <initializer_list>

#include "ByteOrder.h"

namespace {

const u8 kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
constexpr u32 kSmallPage = 512;

}  // namespace

u32 FFX3BlockMapPage::BlockSizeCode(u32 blockBytes) {
    for (u32 log2 = 15; log2 <= 21; ++log2)
        if (blockBytes == 1u << log2) return log2;
    return blockBytes;
}

u32 FFX3BlockMapPage::WithParityBit(u32 value, u32 width, u32 position, bool odd) {
    const u32 mask = width >= 32 ? ~0u : (1u << width) - 1;
    const u32 bit = 1u << position;
    value &= mask & ~bit;
    const bool onesOdd = __builtin_popcount(value) & 1;
    if (onesOdd != odd) value |= bit;
    return value;
}

void FFX3BlockMapPage::Write(u8* page, const Fields& f, const u32* map, u32 copy) {
    using namespace ByteOrder;
    std::memset(page, 0xFF, f.mainBytes + f.spareBytes);
    const u32 users = WithParityBit(f.userBlocks, 32, 31, true);
    const u16 size = u16(WithParityBit(BlockSizeCode(f.blockBytes), 32, 15, true));
    const u16 reserved = u16(WithParityBit(f.reservedBlocks & 0xFFFF, 16, 15, true));
    std::memcpy(page, kSignature, sizeof kSignature);
    for (u32 at : {8u, 16u}) {
        PutLe32(page + at, users);
        PutLe16(page + at + 4, size);
    }
    PutLe16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
    PutLe16(page + 22, u16(f.mainBytes <= kSmallPage ? 512 : 2048));
    PutLe16(page + 26, reserved);
    PutLe16(page + 28, reserved);
    const u32 entries = MapEntries(f.mainBytes);
    for (u32 k = 0; k < entries; ++k) PutLe32(page + kMapOffset + 4 * k, map[k]);
    if (f.bytesPerWord == 2)
        for (u32 at = 0; at + 1 < f.mainBytes + f.spareBytes; at += 2) {
            const u8 first = page[at];
            page[at] = page[at + 1];
            page[at + 1] = first;
        }
}
