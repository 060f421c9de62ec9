#include "PanBootAreaBase.h"

#include "ModuleNames.h"
#include "PartitionMap.h"

namespace {

constexpr char kFile[] = "..\\PanBootAreaBase";

struct BootGeometry {
    u32 mainWords, pagesPerBlock, bootBlocks, poolBlocks;
};

// findNumBootBlocks: looked up by main words per page and pages per block.
constexpr BootGeometry kBootGeometries[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

}  // namespace

void PanBootAreaBase::InitializeBootArea(SourcePlace where) {
    BadBlockMgr::Initialize();
    // The look-up is made here rather than at construction, so a scheme can
    // be built before its device is known.
    const BootGeometry* found = nullptr;
    for (const BootGeometry& g : kBootGeometries)
        if (g.mainWords == m_main_size && g.pagesPerBlock == m_pages_per_blk) found = &g;
    if (!found) ErrorRaise(ERR_SCHEME, where.line, where.file, "Device with these parameters is not found in table");
    if (found->bootBlocks > m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, where.line, where.file, "Boot area exceeds device size.");
    m_NumBootBlocks = found->bootBlocks;
    m_NumPoolBlocks = found->poolBlocks;
    m_BlockMap.Allocate(*m_api_p, m_NumBootBlocks, where, "Unable to allocate block map memory");
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 b = 0; b < m_NumBootBlocks; ++b) m_BlockMap[s][b] = b;
    for (u32 b = m_NumBootBlocks - m_NumPoolBlocks; b < m_dev_blocks; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
}

u32 PanBootAreaBase::NumBlocksProgGet() {
    const u32 usable = m_NumBootBlocks - m_NumPoolBlocks;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

u32 PanBootAreaBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

void PanBootAreaBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_NumBootBlocks || !m_BlockMap[0]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = m_BlockMap[s][logical];
}

u32 PanBootAreaBase::PoolBlock(int socket, u32 k) const {
    const u32 poolStart = m_NumBootBlocks - m_NumPoolBlocks;
    for (u32 b = m_NumBootBlocks; b-- > poolStart;) {
        if (PartitionMap::Listed(*this, socket, b)) continue;
        if (k-- == 0) return b;
    }
    return kNoBlock;
}

bool PanBootAreaBase::FailSocket(int socket) {
    return !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

bool PanBootAreaBase::BuildMaps() {
    bool noSocketLeft = false;
    const u32 usable = m_NumBootBlocks - m_NumPoolBlocks;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        bool failed = OverLimit(s);
        if (failed && FailSocket(s)) noSocketLeft = true;
        u32* map = m_BlockMap[s];
        for (u32 b = 0; b < m_NumBootBlocks; ++b) map[b] = b;
        u32 k = 0;
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            const u32 bad = m_bb_table[s][i].blk_num;
            if (bad >= usable) continue;
            map[bad] = PoolBlock(s, k++);
            // The pool running out is this socket's shortage, not the job's:
            // the socket is failed and the block goes nowhere.
            if (map[bad] == kNoBlock && !failed) {
                EventLogPostf("Too many bad blocks in Device SKT%d", int(SocketNumber(s)));
                failed = true;
                if (FailSocket(s)) noSocketLeft = true;
            }
        }
    }
    return noSocketLeft;
}
