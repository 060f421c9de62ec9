#include "BBMgr_PhoenixSkipType.h"

#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"

BB_SCHEME(BBMgr_PhoenixSkipType, "Mixed style Multiple Partition", 203, BBMgr_PhoenixSkipType)

namespace {
const char kBuildTime[] = __DATE__ " " __TIME__;
// Partition 1 holds at most this many bad blocks unless fewer blocks remain
// after its length.
constexpr u32 kFileSystemMaxBad = 20;
}  // namespace

BBMgr_PhoenixSkipType::BBMgr_PhoenixSkipType(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_Skip(params, markOffset) {
    dbgprintf("BBMgr_PhoenixSkipType: construct\n");
}

BBMgr_PhoenixSkipType::~BBMgr_PhoenixSkipType() { dbgprintf("BBMgr_PhoenixSkipType: dtor\n"); }

void BBMgr_PhoenixSkipType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", kBuildTime);
    BadBlockMgr::Initialize();
    SetPartitionTable();
    SelectBlocks();
    AllocateBlockMaps();
    if (m_dev_word_size == 2)
        m_api_p->EventLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function "
            "under 16bit mode.\n");
}

// The file-system partition's length and bad-block allowance. Its data must
// stay inside the device: a length beyond the device is refused, and the
// allowance never exceeds the blocks left after the length.
void BBMgr_PhoenixSkipType::SetPartitionTable() {
    if (m_dev_blocks <= kFileSystemStart)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Mixed style needs more than 8 blocks");
    const u32 span = m_dev_blocks - kFileSystemStart;  // blocks of partition 1
    m_PhxPartStart[0] = 0;
    m_PhxPartEnd[0] = kFileSystemStart - 1;
    m_PhxPartLength[0] = kBootLogical;
    m_PhxPartMaxBad[0] = kFileSystemStart - kBootLogical;
    m_PhxPartStart[1] = kFileSystemStart;
    m_PhxPartEnd[1] = m_dev_blocks - 1;
    m_PhxPartLength[1] = m_blk_bad_max < span ? span - m_blk_bad_max : 0;
    m_PhxPartMaxBad[1] = m_blk_bad_max;
    m_api_p->SpecialFeatureGet("Phoenix FileSystem Partition Length", &m_PhxPartLength[1]);
    if (m_PhxPartLength[1] > span)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Phoenix FileSystem Partition Length %u is more than %u blocks",
                    unsigned(m_PhxPartLength[1]), unsigned(span));
    const u32 remaining = span - m_PhxPartLength[1];
    if (remaining < kFileSystemMaxBad) m_PhxPartMaxBad[1] = remaining;
    if (m_PhxPartMaxBad[1] > remaining) m_PhxPartMaxBad[1] = remaining;
}

void BBMgr_PhoenixSkipType::SelectBlocks() {
    const u32 selected = kBootLogical + m_PhxPartLength[1];
    for (u32 b = 0; b < selected; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    for (u32 b = selected; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

void BBMgr_PhoenixSkipType::AllocateBlockMaps() {
    m_PhxBlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Out of memory for the block maps");
}

u32 BBMgr_PhoenixSkipType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

u32 BBMgr_PhoenixSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_PhoenixSkipType::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_PhxBlockMap[s] && logical < m_dev_blocks) ? m_PhxBlockMap[s][logical] : kNoBlock;
}

bool BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_PhxBlockMap[s]) continue;
        std::memset(m_PhxBlockMap[s], 0xFF, 4 * m_dev_blocks);
        for (u32 p = 0; p < 2; ++p) {
            m_PhxBadCount[s][p] = ListedInRange(s, m_PhxPartStart[p], m_PhxPartEnd[p]);
            if (m_PhxBadCount[s][p] > m_PhxPartMaxBad[p]) {
                EventLogPostf("Not enough blocks in partition %d on skt %d \n", int(p), int(SocketNumChange(s + 1)));
                m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
            }
            MapPartition(s, p);
        }
    }
    return false;
}

void BBMgr_PhoenixSkipType::MapPartition(int s, u32 p) {
    if (m_PhxPartEnd[p] >= m_dev_blocks)
        ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: endPart < m_dev_blocks");
    const BadBlkTable* list = m_bb_table[s];
    const u32 listed = list ? m_bb_listed[s] : 0;
    u32 k = 0;
    while (k < listed && list[k].blk_num < m_PhxPartStart[p]) ++k;
    u32 physical = m_PhxPartStart[p];
    for (u32 logical = FirstLogical(p); logical <= m_PhxPartEnd[p]; ++logical) {
        while (k < listed && list[k].blk_num == physical) {
            ++physical;
            ++k;
        }
        m_PhxBlockMap[s][logical] = physical++;
    }
}
