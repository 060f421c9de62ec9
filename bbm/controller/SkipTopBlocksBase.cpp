/*
 * Turns each socket's bad-block list into a logical-to-physical table, so that a translation is a
 * plain lookup. AllocateBlockMaps must run before BuildBlockMaps, and the maps must be built again
 * when the lists change.
 */
#include "SkipTopBlocksBase.h"

#include "ModuleNames.h"

void SkipTopBlocksBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : kNoBlock;
}

u32 SkipTopBlocksBase::NumBlocksProgGet() { return m_dev_blocks; }

u32 SkipTopBlocksBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

void SkipTopBlocksBase::AllocateBlockMaps(SourcePlace where) {
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, where, "No Enough memory allocated\n");
}

void SkipTopBlocksBase::BuildBlockMaps(u32 topBlocks) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 b = 0; b < m_dev_blocks; ++b) m_BlockMap[s][b] = kNoBlock;
    const u32 skipped = m_dev_blocks - m_blk_bad_max;
    for (u32 j = 0; j < skipped; ++j) {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            const u32 block = SkipBlock(s, j, 0);
            m_BlockMap[s][j] = block < m_dev_blocks ? block : kNoBlock;
        }
    }
    for (u32 i = m_dev_blocks - 1; i + topBlocks >= m_dev_blocks; --i)
        for (int s = 0; s < MAX_SOCKETS; ++s) m_BlockMap[s][i] = TopBlockOnSocket(s, i);
}

// The window [c, D - 1] loses one place per bad block in it, so c moves down
// until the window below the old c holds no bad block.
u32 SkipTopBlocksBase::TopBlockOnSocket(int socket, u32 logical) const {
    u32 c = logical;
    u32 top = m_dev_blocks - 1;
    // With D = 100, logical 97 and bad blocks 98 and 96: [97, 99] holds one, so c becomes 96;
    // block 96 is bad, so c becomes 95, which is good and is returned. A count above c would lead
    // below block 0 and gives kNoBlock.
    for (;;) {
        const u32 bad = ListedInRange(socket, c, top);
        if (bad == 0 || bad > c) return bad == 0 ? c : kNoBlock;
        top = c - 1;
        c -= bad;
    }
}
