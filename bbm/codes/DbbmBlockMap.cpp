#include "DbbmBlockMap.h"

#include <cstring>

#include "ByteOrder.h"
#include "Crc.h"

namespace {

constexpr Crc kCrc32(Crc::Model{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF});
const u8 kSignature[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
const u8 kZeroCrc[4] = {0, 0, 0, 0};

}  // namespace

u8 DbbmBlockMap::PageSizeExponent(u32 mainBytes) {
    u8 n = 1;
    while (n < 31 && (1u << n) < mainBytes) ++n;
    return n;
}

void DbbmBlockMap::Begin(u8* map, const Fields& fields) {
    std::memset(map, 0, kHeaderBytes);
    std::memset(map + kHeaderBytes, 0xFF, 4 * fields.reservedBlocks);
    std::memcpy(map, kSignature, sizeof kSignature);
    ByteOrder::PutLe32(map + 8, fields.serialNumber);
    ByteOrder::PutLe32(map + 12, 12);
    ByteOrder::PutLe16(map + 16, u16(fields.pagesPerBlock));
    map[18] = PageSizeExponent(fields.mainBytes);
    ByteOrder::PutLe16(map + 20, u16(fields.reservedBlocks));
    ByteOrder::PutLe32(map + 24, fields.deviceBlocks - fields.reservedBlocks);
    ByteOrder::PutLe32(map + 28, fields.reservedBlocks);
    ByteOrder::PutLe32(map + 32, 1);
    ByteOrder::PutLe32(map + 36, fields.headerBlockNext & 0x00FFFFFFu);
}

void DbbmBlockMap::SetEntry(u8* map, const Fields& fields, u32 block, u32 value) {
    const u32 index = fields.deviceBlocks - 1 - block;
    if (index >= fields.reservedBlocks) return;  // callers place only reserved blocks
    ByteOrder::PutLe32(map + kHeaderBytes + 4 * index, value);
}

u32 DbbmBlockMap::Checksum(const u8* map, u32 bytes) {
    u32 reg = kCrc32.Update(kCrc32.Begin(), map, kCrcOffset);
    reg = kCrc32.Update(reg, kZeroCrc, sizeof kZeroCrc);
    return kCrc32.Finish(kCrc32.Update(reg, map + kHeaderBytes, bytes - kHeaderBytes));
}

void DbbmBlockMap::Seal(u8* map, u32 reservedBlocks) {
    ByteOrder::PutLe32(map + kCrcOffset, Checksum(map, Bytes(reservedBlocks)));
}
