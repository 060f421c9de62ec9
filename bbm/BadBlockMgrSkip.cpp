// Skip translation: the listed bad blocks a socket holds in a range, and the
// block `logical` good blocks after a start.
#include "BadBlockMgr.h"

#include "ModuleNames.h"

namespace {

const char kFile[] = "..\\BadBlockMgr";

}  // namespace

u32 BadBlockMgr::ListedInRange(int socket, u32 lower, u32 upper) const {
    const BadBlkTable* list = m_bb_table[socket];
    if (!list) return 0;
    u32 count = 0;
    for (u32 k = 0; k < m_bb_listed[socket]; ++k)
        if (list[k].blk_num >= lower && list[k].blk_num <= upper) ++count;
    return count;
}

u32 BadBlockMgr::SkipBlock(int socket, u32 logical, u32 start) const {
    // Each pass counts the bad blocks the last step moved over; the result is
    // the block `logical` good blocks after `start`, counting only listed ones.
    u64 result = logical;
    u64 lower = start;
    for (;;) {
        if (result > 0xFFFFFFFFu || lower > result) break;
        u32 count = ListedInRange(socket, u32(lower), u32(result));
        if (count == 0) break;
        lower = result + 1;
        result += count;
    }
    return result > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(result);
}

void BadBlockMgr::BlockNumTranslate_Skip(u32 logical, u32 physical[MAX_SOCKETS], u32 start) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = SkipBlock(s, logical, start);
        if (physical[s] >= m_dev_blocks && (ActiveSocketMask() & (1u << s)))
            ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
}
