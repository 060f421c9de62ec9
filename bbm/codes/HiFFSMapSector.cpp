#include "HiFFSMapSector.h"

#include "ByteOrder.h"

namespace HiFFSMapSector {

namespace {

constexpr u32 kEntriesAt = 12;
constexpr u32 kZeroAt = 492;
constexpr u32 kSumAt = 508;

}  // namespace

void Write(u8* sector, u32 sequence, u32 sectorIndex, const u32* entries, u32 count) {
    ByteOrder::PutLe32(sector + 0, kSignature);
    ByteOrder::PutLe32(sector + 4, sequence);
    ByteOrder::PutLe32(sector + 8, sectorIndex);
    const u64 first = u64(sectorIndex) * kEntriesPerSector;
    for (u32 e = 0; e < kEntriesPerSector; ++e) {
        const u64 index = first + e;
        ByteOrder::PutLe32(sector + kEntriesAt + 4 * e, index < count ? entries[index] : kUnused);
    }
    for (u32 i = kZeroAt; i < kSumAt; ++i) sector[i] = 0;
    ByteOrder::PutLe32(sector + kSumAt, Sum(sector));
}

u32 Sum(const u8* sector) {
    u32 sum = 0;
    for (u32 at = 0; at < kSumAt; at += 4) sum += ByteOrder::GetLe32(sector + at);
    return sum;
}

}  // namespace HiFFSMapSector
