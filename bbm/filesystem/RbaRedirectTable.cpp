#include "RbaRedirectTable.h"

#include "ByteOrder.h"
#include "PartitionMap.h"

namespace RbaRedirectTable {

u32 Redirect(const BadBlockMgr& scheme, int socket, u32 top, u32 rbaStart, u32& count) {
    BadBlockMgr::BadBlkTable* list = scheme.m_bb_table[socket];
    u32 j = top;
    for (u32 i = 0; i < scheme.m_bb_listed[socket] && j >= rbaStart; ++i) {
        if (list[i].blk_num >= rbaStart) continue;
        while (PartitionMap::Listed(scheme, socket, j)) {
            --j;
            ++count;
        }
        list[i].aux = j--;
    }
    return j;
}

u32 Put(u8* out, u32 magic, u32 count, u32 nextFree, const BadBlockMgr::BadBlkTable* list, u32 listed,
        u32 rbaStart) {
    ByteOrder::PutLe32(out, magic);
    ByteOrder::PutLe32(out + 4, count);
    ByteOrder::PutLe32(out + 8, nextFree);
    u32 at = kHeaderBytes;
    for (u32 i = 0; i < listed; ++i) {
        if (list[i].blk_num >= rbaStart) continue;
        ByteOrder::PutLe32(out + at, list[i].blk_num);
        ByteOrder::PutLe32(out + at + 4, list[i].aux);
        at += kEntryBytes;
    }
    return at;
}

}  // namespace RbaRedirectTable
