#include "WctRegionHeader.h"

#include "ByteOrder.h"

WctRegionHeader WctRegionHeader::Parse(const u8* bytes) {
    WctRegionHeader h;
    h.leadingBlocks = ByteOrder::GetLe32(bytes + 0);
    h.GroupNum = ByteOrder::GetLe32(bytes + 4);
    h.PhysicalBlkNum = ByteOrder::GetLe32(bytes + 8);
    h.DataBlknum = ByteOrder::GetLe32(bytes + 12);
    h.RvdBlkStartAddr = ByteOrder::GetLe32(bytes + 20);
    h.RvdBlkStartLogAddr = ByteOrder::GetLe32(bytes + 24);
    h.mapping_table_size = ByteOrder::GetLe32(bytes + 28);
    return h;
}

const char* WctRegionHeader::Check(u32 first, u32 devBlocks, u32 mapBlocks) const {
    if (GroupNum == 0 || GroupNum > kMaxGroups) return "FS region group count out of range.";
    if (PhysicalBlkNum == 0 || PhysicalBlkNum > devBlocks) return "FS region entry count out of range.";
    if (DataBlknum > PhysicalBlkNum || RvdBlkStartAddr > PhysicalBlkNum)
        return "FS region data or reserved entries beyond its entry list.";
    if (NextRegion(first, mapBlocks) > devBlocks) return "FS region exceeds device size.";
    return nullptr;
}
