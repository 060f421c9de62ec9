#include "BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>

#include "LinBBT.h"
#include "ReedSolomonEcc10.h"
#include "TwoBitBlockMap.h"
#include "TablePageWords.h"
#include "ose.h"

BB_SCHEME(BBMgr_MixedStyleMPF, "Mixed style Multiple Partition", 156, BBMgr_MixedStyleMPF)

namespace {

constexpr const char* kPagesMessage = "Out of memory for the page buffers";
constexpr u32 kSectorBytes = 528;
constexpr u32 kSectorData = 512;
constexpr u32 kBlocksPerSector = kSectorData * 4;
constexpr u32 kPatternSpare = 2;  // sector 0, spare bytes 2-5
constexpr u32 kParitySpare = 6;   // every sector, spare bytes 6-15
constexpr u32 kOpProgram = 3, kOpProgramVerify = 10;

}  // namespace

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BadBlockMgr(params, markOffset) {
    for (int j = 0; j < kPartitions; ++j) {
        m_PartDataStart[j] = m_PartStart[j] = m_PartEnd[j] = kUnset;
        m_PartLength[j] = 0;
        m_PartStyle[j] = kSkip;
        m_PartMaxBB[j] = 0;
    }
    for (auto& done : m_TablePageDone) done = -1;
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(int j) const {
    return m_PartStart[j] != kUnset && m_PartLength[j] != 0 && m_PartLength[j] != kUnset;
}

void BBMgr_MixedStyleMPF::ReadPartition(int j) {
    char name[64];
    auto read = [&](const char* kind, u32* value) {
        std::snprintf(name, sizeof name, "QMP Partition %d %s", j + 1, kind);
        return m_api_p->SpecialFeatureGet(name, value);
    };
    m_PartStart[j] = m_PartEnd[j] = kUnset;
    m_PartLength[j] = 0;
    read("Start", &m_PartStart[j]);
    read("End", &m_PartEnd[j]);
    read("Length", &m_PartLength[j]);
    m_PartDataStart[j] = m_PartStart[j];
    u32 style = kUnset, maxBB = kUnset, attribute = 0;
    const bool hasStyle = read("Style", &style) && style != kUnset;
    const bool hasMax = read("maxBB", &maxBB) && maxBB != kUnset;
    const bool hasAttribute = read("Attribute", &attribute);
    m_NoPadding[j] = false;
    if (hasStyle) {
        m_PartStyle[j] = style;
    } else if (hasAttribute && (attribute & 0xFF) != 0xFF) {
        m_PartStyle[j] = attribute & 0x7F;
        m_NoPadding[j] = (attribute & 0x80) != 0;
    } else {
        m_PartStyle[j] = kSkip;
    }
    const u32 start = m_PartStart[j], end = m_PartEnd[j];
    if (hasMax) m_PartMaxBB[j] = maxBB;
    else if (hasAttribute && (attribute >> 16) != 0xFFFF) m_PartMaxBB[j] = attribute >> 16;
    else if (m_PartStyle[j] == kOneToOne) m_PartMaxBB[j] = end - start;
    else if (m_PartStyle[j] == kMapOneToOne) m_PartMaxBB[j] = end == start ? 0 : end - start - 1;
    else m_PartMaxBB[j] = end - start - m_PartLength[j] + 1;
}

int BBMgr_MixedStyleMPF::FindPartition(u32 block) const {
    for (int j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j) || block < m_PartStart[j] || block > m_PartEnd[j]) continue;
        if (m_PartStyle[j] == kMapReverseSkip) {
            if (block > m_PartEnd[j] - m_PartLength[j]) return j;
        } else if (block >= m_PartDataStart[j] && block - m_PartDataStart[j] < m_PartLength[j]) {
            return j;
        }
    }
    return kPartitions;
}

// Every used partition must lie on the device in a style the scheme knows,
// and every image block of its data that this job programs must be found in
// it and land inside it: a length beyond the partition, packing or
// overlapping that would leave such a block unplaced (and silently
// unprogrammed) is refused; data the image does not reach is not. So is a
// map block that would change places with a block 0 no partition holds.
void BBMgr_MixedStyleMPF::RefuseUnplaceable() {
    for (int j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 start = m_PartStart[j], end = m_PartEnd[j], length = m_PartLength[j];
        if (end == kUnset || end >= m_dev_blocks || start > end)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
        if (m_PartStyle[j] > kMapOneToOne)
            ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"QMP Partition %d Style\"", j + 1);
        for (u32 b = 0; b < NumBlocksProgGet(); ++b) {
            if (!HoldsData(j, b) || !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) continue;
            const u32 target = DeviceTarget(j, b);
            if (FindPartition(b) == j && target >= start && target <= end) continue;
            if (length > end - start + 1)
                ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Partition#%d: length exceeds the partition", j);
            ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Partition#%d: image block %u cannot be placed", j, unsigned(b));
        }
    }
    if (FirstMapPartition() == kPartitions) return;
    if (FindPartition(0) == kPartitions)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BB map block needs block 0 in a partition");
}

// Image block b is one of partition j's data blocks: the last Length
// blocks up to End in reverse skip, else Length blocks from its data start.
bool BBMgr_MixedStyleMPF::HoldsData(int j, u32 b) const {
    const u64 length = m_PartLength[j];
    if (m_PartStyle[j] == kMapReverseSkip) return u64(b) <= m_PartEnd[j] && u64(b) + length > m_PartEnd[j];
    return b >= m_PartDataStart[j] && u64(b) < m_PartDataStart[j] + length;
}

void BBMgr_MixedStyleMPF::PostPartitions() {
    for (int j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        EventLogPostf("Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %sstyle = 0x%X, "
                      "maxBB = #%d [IN BLOCK]\n",
                      j, m_PartStart[j], m_PartEnd[j], m_PartLength[j], int(m_PartDataStart[j]),
                      m_NoPadding[j] ? "NO PADDING " : "", m_PartStyle[j], int(m_PartMaxBB[j]));
    }
    EventLogPostf("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
}

void BBMgr_MixedStyleMPF::SelectBlocks() {
    for (u32 b = 0; b < NumBlocksProgGet(); ++b) {
        const int j = FindPartition(b);
        if (j == kPartitions) {
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
            m_api_p->CommitBlockFlags();
        } else if (m_PartStyle[j] == kMapReverseSkip || m_PartStyle[j] == kMapOneToOne) {
            m_BBMapBlock = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", int(b));
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
            m_api_p->CommitBlockFlags();
        }
    }
}

void BBMgr_MixedStyleMPF::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    m_BBMapBlock = kUnset;
    m_SocketPageBuf.Allocate(*m_api_p, m_page_bytes, BB_HERE, kPagesMessage);
    m_PageBuf.Allocate(*m_api_p, m_page_bytes, BB_HERE, kPagesMessage);

    for (int j = 0; j < kPartitions; ++j) ReadPartition(j);
    for (int j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j) || !m_NoPadding[j]) continue;
        const u32 reserve = m_PartEnd[j] - m_PartStart[j] - m_PartLength[j] + 1;
        for (int k = 0; k < kPartitions; ++k)
            if (IsPartitionUsed(k) && m_PartStart[k] > m_PartStart[j]) m_PartDataStart[k] -= reserve;
    }
    m_BBTablepagesPerBlock = (m_dev_blocks + 4 * m_main_bytes - 1) / (4 * m_main_bytes);
    if (m_BBTablepagesPerBlock > m_pages_per_blk || m_page_bytes < kSectorBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The BB map does not fit this device's blocks");
    RefuseUnplaceable();
    PostPartitions();
    SelectBlocks();

    m_BadBlockInfo_p.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "assert failed: m_BadBlockInfo_p", ERR_ASSERT);
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);

    m_bbmarkmask = 0xFF00;
    m_BBMarkLocation = (m_page_bytes / kSectorBytes) * kSectorBytes - 15;
    if (m_data_width == 16)
        EventLogPostf("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                      "function under 16bit mode.\n");
    const int first = FirstMapPartition();
    m_BBTablepages = first == kPartitions ? 0 : m_BBTablepagesPerBlock * m_PartLength[first];
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", int(m_BBTablepagesPerBlock), int(m_BBTablepages));
    const u32 bytesPerWord = m_dev_word_size ? m_dev_word_size : 1;
    EventLogPostf("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n", int((m_BBMarkLocation - m_page_size) / bytesPerWord),
                  m_bbmarkmask);
}

bool BBMgr_MixedStyleMPF::AnyStyle(u32 a, u32 b) const {
    for (int j = 0; j < kPartitions; ++j)
        if (IsPartitionUsed(j) && (m_PartStyle[j] == a || m_PartStyle[j] == b)) return true;
    return false;
}

int BBMgr_MixedStyleMPF::FirstMapPartition() const {
    for (int j = 0; j < kPartitions; ++j)
        if (IsPartitionUsed(j) && (m_PartStyle[j] == kMapReverseSkip || m_PartStyle[j] == kMapOneToOne)) return j;
    return kPartitions;
}

u32 BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
u32 BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgr_MixedStyleMPF::ProgrammingOrder(u32 block) {
    if (m_BBMapBlock == kUnset || (block != 0 && block != m_BBMapBlock)) return block;
    const u32* operation = m_api_p->CurrentOperationGet();
    const u32 op = operation ? operation[0] : 0;
    if (op != kOpProgram && op != kOpProgramVerify) return block;
    // With block 0 left out of programming the map block is written in its
    // own turn: a swap would program block 0 and leave the map out.
    if (!m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, 0)) return block;
    return block == 0 ? m_BBMapBlock : 0;
}

// An image block outside every partition has no device block: the host
// does not program it, and a read of the whole image passes over it.
void BBMgr_MixedStyleMPF::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    const u32 block = ProgrammingOrder(logical);
    const int j = FindPartition(block);
    if (j == kPartitions) {
        for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = kNoBlock;
        return;
    }
    const u32 target = DeviceTarget(j, block);
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = target;
    switch (m_PartStyle[j]) {
    case kOneToOne:
    case kMapOneToOne: return;
    case kSkip: return BlockNumTranslate_Skip(target, physical, m_PartStart[j]);
    case kMapReverseSkip: return Skip_Rev(target, physical, m_PartEnd[j]);
    default: ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    }
}

// Counts down in signed steps, so a socket with too many bad blocks stops
// below block 0 instead of wrapping.
void BBMgr_MixedStyleMPF::Skip_Rev(u32 block, u32 physical[MAX_SOCKETS], u32 end) {
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        s64 c = block, bound = end;
        u32 count = 0;
        do {
            count = c <= bound ? ListedInRange(s, u32(c), u32(bound)) : 0;
            bound = c - 1;
            c -= count;
        } while (count != 0 && c >= 0);
        if (c < 0) {
            if ((active >> s) & 1) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
            physical[s] = kNoBlock;
            continue;
        }
        physical[s] = u32(c);
    }
}

u32 BBMgr_MixedStyleMPF::Sectors() const { return m_page_bytes / kSectorBytes; }

// The socket's page buffer already holds the image page in device order.
void BBMgr_MixedStyleMPF::BuildTablePage(int s, u32 page, u32 target) {
    u8* buffer = m_SocketPageBuf[s];
    const u8* pattern = LinBBT::Pattern(target == m_dev_blocks - 1 ? LinBBT::kMain : LinBBT::kMirror);
    std::memcpy(buffer + kSectorData + kPatternSpare, pattern, LinBBT::kPatternBytes);
    for (u32 i = 0; i < Sectors(); ++i) {
        u8* sector = buffer + kSectorBytes * i;
        std::memset(sector, 0xFF, kSectorData);
        if (i == 1) sector[kSectorData] = 0x01;
        const u64 first = u64(4) * page * m_main_bytes + u64(kBlocksPerSector) * i;
        if (first <= m_dev_blocks) {
            TwoBitBlockMap map(sector, kSectorData);
            const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
            for (u32 k = 0; k < listed; ++k) {
                const u32 bad = m_bb_table[s][k].blk_num;
                if (bad >= first && bad - first < kBlocksPerSector) map.MarkBad(u32(bad - first));
            }
        }
        ReedSolomonEcc10::Encode(sector, sector + kSectorData + kParitySpare);
    }
}

void BBMgr_MixedStyleMPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                      ImagePageInfo& window) {
    const u32 inPlace = ProgrammingOrder(block);
    if (inPlace != block) {
        block = inPlace;
        mode = DATA_MODE_SHARED;
        u8* read = m_PageBuf;
        const u64 offset = (u64(block) * m_pages_per_blk + page) * m_page_bytes;
        if (offset > 0xFFFFFFFFull || m_api_p->ImageDataRead(u32(offset), &read, m_page_bytes) < m_page_bytes || !read)
            ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Image page could not be read");
        if (read != m_PageBuf) std::memcpy(m_PageBuf, read, m_page_bytes);
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_PageBuf;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
    }
    const int j = FindPartition(block);
    if (j == kPartitions) return;
    const u32 target = DeviceTarget(j, block);
    const u32 style = m_PartStyle[j];
    if (mode == DATA_MODE_SHARED)
        for (int s = 1; s < MAX_SOCKETS; ++s) data[s] = data[0];
    bool perSocket = false;
    if (style == kOneToOne || style == kMapOneToOne) {
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (ListedBad(s, target)) data[s] = nullptr, perSocket = true;
    }
    const bool mapPage = u64(4) * page * m_main_bytes <= m_dev_blocks;
    if ((style == kMapReverseSkip || style == kMapOneToOne) && mapPage) {
        perSocket = true;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!data[s]) continue;
            u8* buffer = m_SocketPageBuf[s];
            std::memcpy(buffer, data[s], m_page_bytes);
            BBMgr_SwapEndian(buffer, m_page_bytes, nullptr, 0);
            BuildTablePage(s, page, target);
            BBMgr_SwapEndian(buffer, m_page_bytes, nullptr, 0);
            data[s] = buffer;
        }
    }
    if (perSocket) mode = DATA_MODE_PER_SOCKET;
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32 counts[kPartitions] = {};
        const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
        for (u32 k = 0; k < listed; ++k) {
            const u32 bad = m_bb_table[s][k].blk_num;
            for (int j = 0; j < kPartitions; ++j) {
                if (!IsPartitionUsed(j) || bad < m_PartStart[j] || bad > m_PartEnd[j]) continue;
                ++counts[j];
                break;
            }
        }
        for (int j = 0; j < kPartitions; ++j) {
            if (!IsPartitionUsed(j) || counts[j] <= m_PartMaxBB[j]) continue;
            EventLogPostf("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                          int(counts[j]), j, s, int(m_PartMaxBB[j]));
            if (!m_api_p->SocketFail(AlgorithmTypes::BBCHECK, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) return true;
        }
    }
    return false;
}

// Answered from this object's own partitions, so a later scheme object
// with other settings gets its own answer.
int BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() { return AnyStyle(kOneToOne, kMapOneToOne) ? 1 : 0; }

BBMARK_STYLE_E BBMgr_MixedStyleMPF::BB_QueryStyle() {
    return AnyStyle(kMapReverseSkip, kMapOneToOne) ? BBMARK_TABLE : BBMARK_DEFAULT;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (auto& done : m_TablePageDone) done = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return int(m_BBTablepages); }

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
    const int j = FirstMapPartition();
    if (index < 0 || u32(index) >= m_BBTablepages || j == kPartitions) return 0;
    page = int(u32(index) % m_BBTablepagesPerBlock);
    const u32 k = u32(index) / m_BBTablepagesPerBlock;
    const u32 length = m_BBTablepages / m_BBTablepagesPerBlock;
    block = int(m_PartStyle[j] == kMapOneToOne ? m_PartStart[j] + k : m_PartEnd[j] - length + 1 + k);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

// Only the sectors the page holds are checked, however many blocks the
// device has.
int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    if (index < 0 || u32(index) >= m_BBTablepages) return 0;
    const u32 active = ActiveSocketMask();
    const u32 page = u32(index) % m_BBTablepagesPerBlock;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !data[s] || !m_BadBlockInfo_p) continue;
        u8* buffer = m_SocketPageBuf[s];
        std::memset(buffer, 0xFF, m_page_bytes);
        CopyTablePageWords(data[s], buffer, m_page_bytes, m_data_width);
        BBMgr_SwapEndian(buffer, m_page_bytes, nullptr, 0);
        for (u32 i = 0; i < Sectors(); ++i) {
            const u64 first = u64(4) * page * m_main_bytes + u64(kBlocksPerSector) * i;
            if (first > m_dev_blocks) break;
            const u8* sector = buffer + kSectorBytes * i;
            if (LinBBT::FindPattern(sector + kSectorData + kPatternSpare) == LinBBT::kNone) {
                dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
                break;
            }
            if (!ReedSolomonEcc10::Check(sector, sector + kSectorData + kParitySpare)) {
                dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
                break;
            }
            for (u32 b = 0; b < kBlocksPerSector && first + b < m_dev_blocks; ++b)
                if (((sector[b / 4] >> (2 * (b % 4))) & 3) != 3) m_BadBlockInfo_p[first + b] |= u8(1u << s);
            if (s32(page) > m_TablePageDone[s]) m_TablePageDone[s] = s32(page);
        }
    }
    return 1;
}

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(u8* badBlockInfo) {
    if (!badBlockInfo || !m_BadBlockInfo_p) return 0;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((active >> s) & 1 && m_TablePageDone[s] < s32(m_BBTablepagesPerBlock) - 1) return 0;
    std::memcpy(badBlockInfo, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}
