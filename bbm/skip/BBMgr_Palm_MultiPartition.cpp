#include "BBMgr_Palm_MultiPartition.h"

#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_Palm_MultiPartition, "Palm MultiPartition", 93, BBMgr_PalmMP)

BBMgr_PalmMP::BBMgr_PalmMP(const BB_SCHEME_PARAMS& params, u32 markOffset) : BadBlockMgr(params, markOffset) {
    dbgprintf("BBMgr_PalmMP: contruct\n");
}

BBMgr_PalmMP::~BBMgr_PalmMP() { dbgprintf("BBMgr_PalmMP: dtor\n"); }

void BBMgr_PalmMP::ReadSetting(const char* name, u32* value, const char* missing) {
    if (!m_api_p->SpecialFeatureGet(name, value)) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, missing);
}

void BBMgr_PalmMP::Initialize() {
    BadBlockMgr::Initialize();
    ReadSetting("PMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB,
                "Missed Special Feature 'PMP: BootCode Parition MaxBB'");
    ReadSetting("PMP: Tokens Parition MaxBB", &m_dwTokensMaxBB, "Missed Special Feature 'PMP: Tokens Parition MaxBB'");
    ReadSetting("PMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
                "Missed PMP: Tokens Parition Physical Block starts'");
    ReadSetting("PMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
                "Missed PMP: OS Image Parition Physical Block starts'");
    RefuseLayout();

    for (u32 b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", int(m_dwBootCodeMaxBB), int(m_dwTokensMaxBB),
              int(m_dwTokensPhyStartBlock), int(m_dwOSImagePhyStartBlock));
}

// The partitions must lie in order on the device: a tokens partition that
// ends before it starts would make its reserve range wrap.
void BBMgr_PalmMP::RefuseLayout() {
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    if (s64(m_dwTokensMaxBB) >= s64(m_dwOSImagePhyStartBlock) - s64(m_dwTokensPhyStartBlock))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile,
                   "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    if (m_dwOSImagePhyStartBlock >= m_dev_blocks)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "OS image partition start %u is beyond the device's %u blocks",
                    unsigned(m_dwOSImagePhyStartBlock), unsigned(m_dev_blocks));
}

u32 BBMgr_PalmMP::NumBlocksProgGet() {
    const s64 count = s64(m_dev_blocks) - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return count < s64(m_img_blocks) ? u32(count < 0 ? 0 : count) : m_img_blocks;
}

u32 BBMgr_PalmMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PalmMP::InReserve(u32 logical) const {
    const bool bootReserve = logical < m_dwTokensPhyStartBlock && logical >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB;
    const bool tokensReserve = logical < m_dwOSImagePhyStartBlock && logical >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB;
    return bootReserve || tokensReserve;
}

u32 BBMgr_PalmMP::PartitionStart(u32 logical) const {
    if (logical >= m_dwOSImagePhyStartBlock) return m_dwOSImagePhyStartBlock;
    if (logical >= m_dwTokensPhyStartBlock) return m_dwTokensPhyStartBlock;
    return 0;
}

u32 BBMgr_PalmMP::HighestCommonGoodBlock() const {
    u32 block = m_dev_blocks - 1;
    auto badAnywhere = [&](u32 b) {
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (ListedInRange(s, b, b)) return true;
        return false;
    };
    while (block > 0 && badAnywhere(block)) --block;
    return block;
}

void BBMgr_PalmMP::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (InReserve(logical)) {
        const u32 block = HighestCommonGoodBlock();
        if (NumBlocksProgGet() > block)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Too many BadBlocks ERROR: Please use another chip to load!");
        for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = block;
        return;
    }
    const u32 lower = PartitionStart(logical);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_FailedSockets & (1u << s)) ? kNoBlock : SkipBlock(s, logical, lower);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] != kNoBlock && physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}

bool BBMgr_PalmMP::FailSocket(int socket, const char* format, u32 badBlocks) {
    m_FailedSockets |= 1u << socket;
    char line[100];
    std::snprintf(line, sizeof line, format, int(badBlocks), socket);
    m_api_p->EventLogPost(line);
    return !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

u32 BBMgr_PalmMP::LastProgrammedOsBlock() {
    for (u32 logical = NumBlocksProgGet(); logical-- > m_dwOSImagePhyStartBlock;)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) return logical;
    return kNoBlock;
}

// A bad block at a partition's first block counts to that partition, as
// the translation places it there. The OS image partition fails a socket
// on which the last block the job programs there would be pushed past the
// device end.
bool BBMgr_PalmMP::BadBlocksReadNotify() {
    m_FailedSockets = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const u32 tokens = m_dwTokensPhyStartBlock, os = m_dwOSImagePhyStartBlock, lastOs = LastProgrammedOsBlock();
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 bootBad = tokens > 0 ? ListedInRange(s, 0, tokens - 1) : 0;
        const u32 tokensBad = ListedInRange(s, tokens, os - 1);
        if (bootBad > m_dwBootCodeMaxBB)
            stop |= FailSocket(s, "There are too many bad blocks#%d in bootcode partition on DUT%d \n", bootBad);
        else if (tokensBad > m_dwTokensMaxBB)
            stop |= FailSocket(s, "There are too many bad blocks#%d in tokens partition on DUT%d \n", tokensBad);
        else if (lastOs != kNoBlock && SkipBlock(s, lastOs, os) >= m_dev_blocks)
            stop |= FailSocket(s, "There are too many bad blocks#%d in OS image partition on DUT%d \n",
                               ListedInRange(s, os, m_dev_blocks - 1));
    }
    return stop;
}
