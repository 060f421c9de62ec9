#include "BBMgr_PantechH9_Skip.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "ReedSolomonSector520.h"
#include "ose.h"

BB_SCHEME(BBMgr_PantechH9_Skip, "Pantech Bad Block Management", 118, BBMgr_PantechH9_Skip)

const char* const BBMgr_PantechH9_Skip::m_sBootDMSSSize = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
const char BBMgr_PantechH9_Skip::m_nand_nfs_id[] = "OKNFS1S0";
const char BBMgr_PantechH9_Skip::m_OKNFS_SYS_VER[] = "OKNFS_SYS_FAT_100S";

namespace {

constexpr u32 kData1Start = 384;
constexpr u32 kData2Start = 1024;
constexpr u32 kData2End = 2047;  // one past the last block of area 2
constexpr u32 kMaxBootDMSS = 384;
constexpr u32 kMaxData1 = 640;
constexpr u32 kMaxData2 = 1023;
constexpr u32 kUnused = 0xFFFFFFFFu;

constexpr u32 kSysParamBytes = 16384;
constexpr u32 kSysImageBytes = 16896;
constexpr u32 kSectorBytes = 528;
constexpr u32 kSectorData = 512;
constexpr u32 kSectors = 4;
constexpr u32 kMovedWord = 0x7D0;  // content word copied to sector 0's extra bytes
constexpr u32 kListBase = 0x0A00;
constexpr u32 kListStride = 2048;
constexpr u32 kListCount = 0x08;
constexpr u32 kListFirst = 0x0C;
constexpr u32 kListEnd = 0x7F8;
constexpr u32 kVersionTail = 0x3E00;

struct ParamWord {
    u32 offset, value;
};
// Fixed parameter words of the system block, as the target reads them.
constexpr ParamWord kParams[] = {
    {0x200, 3},          {0x204, 13},     {0x208, 11},     {0x210, 0x00010001}, {0x214, 16},
    {0x218, 6128},       {0x2B4, 0x00010001}, {0x2B8, 0x1800}, {0x2BC, 0x2800},   {0x358, 0x00010001},
    {0x35C, 0x4000},     {0x360, 0x4000},
};

}  // namespace

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip() { dbgprintf("BBMgr_PantechH9_Skip: dtor\n"); }

void BBMgr_PantechH9_Skip::Initialize() {
    m_api_p->SpecialFeatureGet(m_sBootDMSSSize, &m_BootDMSSBlks);
    m_api_p->SpecialFeatureGet(m_sData1Size, &m_Data1Blks);
    m_api_p->SpecialFeatureGet(m_sData2Size, &m_Data2Blks);
    CheckSettings();
    CheckDevice();

    m_Data1StartBlk = kData1Start;
    m_Data2StartBlk = kData2Start;
    m_Data2EndBlk = kData2End;
    static constexpr const char* kNoMemory = "Malloc is not successful.";
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, kNoMemory);
    m_SysParamBuf.Allocate(*m_api_p, kSysParamBytes, BB_HERE, kNoMemory);
    m_SysBlockImage.Allocate(*m_api_p, kSysImageBytes, BB_HERE, kNoMemory);
    SelectAreaBlocks();
    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

void BBMgr_PantechH9_Skip::CheckSettings() {
    if (m_BootDMSSBlks > kMaxBootDMSS) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Too many bytes in Boot and DMSS Code");
    if (m_Data1Blks > kMaxData1) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Data 1 Size too large");
    if (m_Data2Blks > kMaxData2) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Data 2 Size too large");
    // Area 2 runs from block 1024 on; its used blocks must exist on the device.
    if (m_Data2Blks && u64(kData2Start) + m_Data2Blks > m_dev_blocks)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Data 2 Size of %u blocks exceeds the device's %u blocks",
                    m_Data2Blks, m_dev_blocks);
}

void BBMgr_PantechH9_Skip::CheckDevice() {
    if (m_dev_blocks < kData2Start)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Device of %u blocks is smaller than the fixed areas", m_dev_blocks);
    if (m_page_bytes != kDevicePageBytes || m_main_bytes != kContentPageBytes || m_pages_per_blk < kSysPages)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Page of %u bytes not supported", m_page_bytes);
}

void BBMgr_PantechH9_Skip::SelectAreaBlocks() {
    const u32 lastBlock = m_dev_blocks - 1;
    auto deselect = [&](u32 first, u32 last) {
        if (last > lastBlock) last = lastBlock;
        for (u32 b = first; b <= last; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    };
    deselect(m_BootDMSSBlks, kData1Start - 1);
    deselect(kData1Start + m_Data1Blks, kData2Start - 1);
    deselect(kData2Start + m_Data2Blks, kData2End - 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    m_api_p->CommitBlockFlags();
}

u32 BBMgr_PantechH9_Skip::NumBlocksProgGet() {
    const u32 usable = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

u32 BBMgr_PantechH9_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PantechH9_Skip::InUnusedArea(u32 logical) const {
    return (logical >= m_BootDMSSBlks && logical < kData1Start) ||
           (logical >= kData1Start + m_Data1Blks && logical < kData2Start);
}

void BBMgr_PantechH9_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks || !m_BlockMap[0]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    // The read pass walks every block below the read count, the unused ones
    // too: they have no device block and are not read (PageDataGetRead).
    if (InUnusedArea(logical)) {
        for (u32 s = 0; s < MAX_SOCKETS; ++s) physical[s] = kNoBlock;
        return;
    }
    for (u32 s = 0; s < MAX_SOCKETS; ++s) physical[s] = m_BlockMap[s][logical];
}

void BBMgr_PantechH9_Skip::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    if (InUnusedArea(block)) {
        data = nullptr;
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, window);
}

bool BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return false;
    BMPBufferGenerate();
    return false;
}

int BBMgr_PantechH9_Skip::BMPBufferGenerate() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        init_system_block(s);
        fill_h9_system_parameters(s);
        MapBlocks(s);
        gen_nand_system_block_image(s);
    }
    return 0;
}

void BBMgr_PantechH9_Skip::init_system_block(int socket) {
    // Initialize allocated both buffers of every socket.
    if (!m_SysParamBuf[socket] || !m_SysBlockImage[socket])
        ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: m_SysParamBuf && m_SysBlockImage");
    std::memset(m_SysParamBuf[socket], 0xFF, kSysParamBytes);
    std::memset(m_SysBlockImage[socket], 0xFF, kSysImageBytes);
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(int socket) {
    m_CurSysParam = m_SysParamBuf[socket];
    std::memcpy(m_CurSysParam, m_OKNFS_SYS_VER, sizeof m_OKNFS_SYS_VER);
    std::memcpy(m_CurSysParam + kVersionTail, m_OKNFS_SYS_VER, sizeof m_OKNFS_SYS_VER);
    for (const ParamWord& p : kParams) ByteOrder::PutLe32(m_CurSysParam + p.offset, p.value);
    for (u32 a = 0; a < kAreas; ++a) {
        u8* list = m_CurSysParam + kListBase + kListStride * a;
        std::memcpy(list, m_nand_nfs_id, 8);
        std::memcpy(list + kListEnd, m_nand_nfs_id, 8);
        ByteOrder::PutLe32(list + kListCount, 0);
        m_ListCount[a] = 0;
    }
    m_ListFull = false;
}

u32 BBMgr_PantechH9_Skip::getLogicalPartion(u32 block) const {
    if (block >= kData2Start) return 2;
    if (block >= kData1Start) return 1;
    return 0;
}

bool BBMgr_PantechH9_Skip::add_bad_block(u32 area, u32 block) {
    dbgprintf("add_bad_block drive = %u, bad_block = %u\n", area, block);
    if (area >= kAreas || m_ListCount[area] >= kListEntries) return false;
    u8* list = m_CurSysParam + kListBase + kListStride * area;
    ByteOrder::PutLe32(list + kListFirst + 4 * m_ListCount[area], block * 16);
    ++m_ListCount[area];
    return true;
}

u32 BBMgr_PantechH9_Skip::WalkArea(int socket, u32 first, u32 end, u32 device, u32 deviceEnd, u32& listPos) {
    const BadBlkTable* list = m_bb_table[socket];
    const u32 listed = m_bb_listed[socket];
    // Bad blocks before the area (in the unused rest of the area before) are
    // not the area's: step past them so this area's bad blocks are skipped.
    while (listPos < listed && list[listPos].blk_num < device) ++listPos;
    for (u32 i = first; i < end; ++i) {
        while (listPos < listed && list[listPos].blk_num == device && device < deviceEnd) {
            if (!add_bad_block(getLogicalPartion(device), device)) m_ListFull = true;
            ++listPos;
            ++device;
        }
        if (device >= deviceEnd) return kNoBlock;
        m_BlockMap[socket][i] = device++;
    }
    return device;
}

void BBMgr_PantechH9_Skip::FailSocket(int socket, const char* line) {
    m_api_p->EventLogPost(line);
    m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

void BBMgr_PantechH9_Skip::MapBlocks(int socket) {
    u32* map = m_BlockMap[socket];
    for (u32 i = 0; i < m_dev_blocks; ++i) map[i] = kUnused;
    u32 listPos = 0;

    // Area 0 may run up to block 384 (its last device block is 383).
    u32 next = WalkArea(socket, 0, m_BootDMSSBlks, 0, kData1Start, listPos);
    if (next == kNoBlock) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Device Block in block map exceeds device FS start.");
    next = WalkArea(socket, kData1Start, kData1Start + m_Data1Blks, kData1Start, kData2Start, listPos);
    if (next == kNoBlock) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Device Block in block map exceeds device FS start.");
    next = WalkArea(socket, kData2Start, NumBlocksProgGet(), kData2Start, m_dev_blocks, listPos);

    char line[96];
    if (next == kNoBlock) {
        std::snprintf(line, sizeof line, "Too many bad blocks in data 2 area on DUT%u\n", SocketNumChange(socket + 1));
        FailSocket(socket, line);
    } else if (m_ListFull) {
        std::snprintf(line, sizeof line, "Too many bad blocks for the area lists on DUT%u\n",
                      SocketNumChange(socket + 1));
        FailSocket(socket, line);
    }
    for (u32 a = 0; a < kAreas; ++a) ByteOrder::PutLe32(m_CurSysParam + kListBase + kListStride * a + kListCount, m_ListCount[a]);
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(int socket) {
    for (u32 q = 0; q < kSysPages; ++q) BuildDevicePage(socket, q);
}

void BBMgr_PantechH9_Skip::BuildDevicePage(int socket, u32 page) {
    const u8* content = m_SysParamBuf[socket] + page * kContentPageBytes;
    u8 assembly[kDevicePageBytes];
    std::memset(assembly, 0xFF, sizeof assembly);
    for (u32 k = 0; k < kSectors; ++k) std::memcpy(assembly + kSectorBytes * k, content + kSectorData * k, kSectorData);
    if (page < 2) {
        std::memcpy(assembly + kSectorData, content + kMovedWord, 4);
        std::memset(assembly + kContentPageBytes, 0xFF, 4);
    }
    u8* device = m_SysBlockImage[socket] + page * kDevicePageBytes;
    for (u32 k = 0; k < kSectors; ++k) {
        u8* sector = device + kSectorBytes * k;
        const u8* from = assembly + kSectorBytes * k;
        for (u32 g = 0; g < ReedSolomonSector520::kDataBytes; g += 4)
            for (u32 b = 0; b < 4; ++b) sector[g + b] = from[g + 3 - b];
        ReedSolomonSector520::Encode(sector, sector + ReedSolomonSector520::kDataBytes);
    }
}

void BBMgr_PantechH9_Skip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                       ImagePageInfo& window) {
    dbgprintf("PageDataGet Function Out BlockNum = %u, PageNum = %u\n", block, page);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page >= kSysPages) return;
    if (!m_SysBlockImage[0]) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: m_SysBlockImage");
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKETS; ++s) data[s] = m_SysBlockImage[s] + page * kDevicePageBytes;
}
