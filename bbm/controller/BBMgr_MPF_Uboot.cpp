#include "BBMgr_MPF_Uboot.h"

#include <cstring>
#include <initializer_list>

#include "ImxNfcRsCheckCode.h"
#include "ModuleNames.h"
#include "ose.h"

BB_SCHEME(BBMgr_MPF_Uboot, "Multiple Partition Uboot", 184, BBMgr_MPF_Uboot)

namespace {

constexpr u32 kMainTable = 1;
constexpr u32 kMirrorTable = 2;
constexpr u32 kMainBytes = 2048;
constexpr u32 kSpareBytes = 64;
// An 8-bit device drives only the low byte of the bus word; the upper lines
// read as pulled up, so a compare of the whole word would differ everywhere.
constexpr u16 kCompareData = 0x00FF;
constexpr u16 kCompareNone = 0xFFFF;
constexpr u16 kCompareByte = 0xFF00;  // the device's byte only
constexpr u16 kSocketBits = 0x0F;

}  // namespace

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() { dbgprintf("BBMgr_MPF_Uboot: dtor\n"); }

void BBMgr_MPF_Uboot::Initialize() {
    RefuseUnservedLayouts();
    RefuseEndAtDeviceSize();
    AllocateBuffers();
    BBMgr_GenericMPF::Initialize();
    SelectTableBlocks();
}

// The table page is built in the controller's sector form of a 2048 + 64-byte
// page of bytes, and the mark check compares bytes of page 0 by their place.
void BBMgr_MPF_Uboot::RefuseUnservedLayouts() {
    if (m_dev_blocks / 4 > m_main_bytes)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile,
                   "Bad block manager does not support creating tables larger than 1 page.");
    if (m_data_width != 8 || m_main_bytes != kMainBytes || m_spare_bytes != kSpareBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The table page needs an 8-bit device with 2048 + 64-byte pages.");
    if (!ImxNfcTablePage::Fits(m_page_bytes, m_dev_blocks, kTableSectors) || m_dev_blocks < kTableAreaBlocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block table page does not fit this device.");
}

// An End equal to the block count names a block the device does not have:
// the generic checks let it pass and the mapping would stop at power-up, so
// it is refused with the Ends beyond the device, before any flag changes.
void BBMgr_MPF_Uboot::RefuseEndAtDeviceSize() {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        u32 start = PartitionMap::kUnused, end = PartitionMap::kUnused;
        m_api_p->SpecialFeatureGet(m_PartStartName[j], &start);
        m_api_p->SpecialFeatureGet(m_PartEndName[j], &end);
        if (start != PartitionMap::kUnused && end == m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
}

void BBMgr_MPF_Uboot::AllocateBuffers() {
    constexpr const char* kNoMemory = "Not Enough Available memory.";
    m_BlankPage_p.Allocate(*m_api_p, m_page_bytes, BB_HERE, kNoMemory);
    std::memset(m_BlankPage_p, 0xFF, m_page_bytes);
    m_TableBufs_p.Allocate(*m_api_p, m_page_bytes, BB_HERE, kNoMemory);
    m_BadInfo_p.Allocate(*m_api_p, m_dev_blocks, BB_HERE, kNoMemory);
    std::memset(m_BadInfo_p, 0, m_dev_blocks);
}

void BBMgr_MPF_Uboot::SelectTableBlocks() {
    for (u32 block : {m_dev_blocks - 2, m_dev_blocks - 1}) {
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 1);
        m_api_p->CommitBlockFlags();
    }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (!IsTableBlock(logical)) return BBMgr_GenericMPF::BlockNumTranslate(logical, physical);
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
}

void BBMgr_MPF_Uboot::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window) {
    if (!IsTableBlock(block)) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (page != 0) return GetBlankPage(mode, data);
    GetBBTable(m_dev_blocks - block, mode, data);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, u8* data[MAX_SOCKETS]) {
    mode = DATA_MODE_SHARED;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_BlankPage_p;
}

void BBMgr_MPF_Uboot::GetBBTable(u32 type, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]) {
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
        GenerateBBTable(type, m_TableBufs_p[s], m_bb_table[s], listed);
        data[s] = m_TableBufs_p[s];
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(u32 type, u8* page, const BadBlkTable* list, u32 count) {
    ImxNfcTablePage table(page, m_page_bytes, kImxNfcRsCheckCode, kTableSectors);
    u32 position = 0;
    if (!table.Start(type == kMirrorTable ? LinBBT::kMirror : LinBBT::kMain, position))
        ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: check bytes of an empty table sector");
    for (u32 k = 0; k < count; ++k) table.MarkBad(list[k].blk_num);
    table.Finish(false);
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    const bool stop = BBMgr_GenericMPF::BadBlocksReadNotify();
    FailSocketsWithBadTableArea();
    FailSocketsWithDataOnTableBlocks();
    return stop;
}

// Lists are in ascending order, so the first entry in the area is the one
// reported. The scheme's lines name a socket by its index, 0..3.
void BBMgr_MPF_Uboot::FailSocketsWithBadTableArea() {
    const u32 active = ActiveSocketMask();
    const u32 areaStart = m_dev_blocks - kTableAreaBlocks;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !m_bb_table[s]) continue;
        for (u32 k = 0; k < m_bb_listed[s]; ++k) {
            const u32 block = m_bb_table[s][k].blk_num;
            if (block < areaStart) continue;
            EventLogPostf("Device failed due to bad block in table area: skt:%d blkNum:%d", s, int(block));
            m_api_p->SocketFail(AlgorithmTypes::BBCHECK, u8(1u << s), 0, 0);
            break;
        }
    }
}

// Skipping bad blocks can push a partition's last data blocks onto the two
// table blocks, which hold the tables on every socket: the image block and a
// table would share one device block, so such a socket is failed.
void BBMgr_MPF_Uboot::FailSocketsWithDataOnTableBlocks() {
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !m_BlockMap[s]) continue;
        u32 logical = 0;
        if (!DataBlockOnTableBlock(s, logical)) continue;
        EventLogPostf("Device failed due to image block %d on table block %d: skt:%d", int(logical),
                      int(m_BlockMap[s][logical]), s);
        m_api_p->SocketFail(AlgorithmTypes::BBCHECK, u8(1u << s), 0, 0);
    }
}

bool BBMgr_MPF_Uboot::DataBlockOnTableBlock(int s, u32& logical) const {
    const u32 firstTable = m_dev_blocks - 2;
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (m_PartStart[j] == PartitionMap::kUnused) continue;
        const u64 dataEnd = u64(m_PartStart[j]) + m_PartLength[j];
        for (logical = m_PartStart[j]; logical < dataEnd && logical < firstTable; ++logical)
            if (m_BlockMap[s][logical] >= firstTable) return true;
    }
    return false;
}

BBMARK_STYLE_E BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    if (m_BadInfo_p) std::memset(m_BadInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int, int, int& page, u16* compareData, u16* compareMask) {
    page = 0;
    for (u32 w = 0; w < m_full_page_size; ++w) {
        compareData[w] = kCompareData;
        compareMask[w] = kCompareNone;
    }
    for (u32 byte : {kControllerMarkA, kControllerMarkB, kFactoryMark}) compareMask[byte] = kCompareByte;
    return 1;
}

// A maker's mark leaves the main area erased, so a block is bad on every
// socket whose factory mark differs, whatever bytes 512 and 517 read. (Asking
// all three to differ let factory-marked blocks through to be programmed.)
u16 BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, u16* resultWords) {
    const u8 bad = u8(resultWords[kFactoryMark] & kSocketBits);
    if (bad && m_BadInfo_p && block >= 0 && u32(block) < m_dev_blocks) m_BadInfo_p[block] = bad;
    return 0;
}

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(u8* badBlockInfo) {
    if (!badBlockInfo || !m_BadInfo_p) return 0;
    std::memcpy(badBlockInfo, m_BadInfo_p, m_dev_blocks);
    return 1;
}
