#include "BBMgr_ICERABase.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ByteOrder.h"
#include "TablePageWords.h"
#include "ose.h"

namespace {

constexpr char kFile[] = "..\\BBMgr_ICERABase";

const char* const kStartNames[BBMgr_ICERABase::kPartitions] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const kBlocksNames[BBMgr_ICERABase::kPartitions] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

constexpr u32 kChecksumFirst = 4;
constexpr u32 kChecksumBytes = 56;
constexpr u32 kDeviceBlocksField = 16;
constexpr u32 kCopyNumberField = 20;
constexpr u32 kBootCopiesField = 24;

}  // namespace

u32 BBMgr_ICERABase::CalculateChecksumI4(const u8* buffer, int length) {
    u32 sum = 0;
    for (int i = 0; i + 4 <= length; i += 4) {
        const u32 w = ByteOrder::GetLe32(buffer + i);
        sum += ((w & 0xFFFF) << 8) | ((w >> 16) & 0xFF);
    }
    while (sum >> 16) sum = (sum & 0xFFFF) | (sum >> 16);
    return ~sum;
}

u32 BBMgr_ICERABase::NumBlocksProgGet() {
    const u32 usable = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

u32 BBMgr_ICERABase::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_ICERABase::InUse(u32 k, u32 blocks) const {
    return blocks > m_FSPartStartBlk[k] && m_FSPartDataBlks[k] != 0;
}

int BBMgr_ICERABase::FindFSPartition(int block) const {
    const u32 blocks = m_img_blocks < m_dev_blocks - m_blk_bad_max ? m_img_blocks : m_dev_blocks - m_blk_bad_max;
    if (block < 0) return -1;
    for (u32 k = 0; k < kPartitions; ++k)
        if (InUse(k, blocks) && m_FSPartStartBlk[k] <= u32(block) &&
            u64(block) < u64(m_FSPartStartBlk[k]) + m_FSPartDataBlks[k])
            return int(k);
    return -1;
}

void BBMgr_ICERABase::ReadSettings() {
    m_dwNumHeaderCpy = 4;
    m_dwBootCodeBlocks = 1;
    m_dwBootCodeCopies = 4;
    m_dwImageFSStartBlock = 16;
    m_dwMaxBBallowedWithinHeaderArea = 0;
    m_api_p->SpecialFeatureGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
    m_api_p->SpecialFeatureGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
    m_api_p->SpecialFeatureGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
    m_api_p->SpecialFeatureGet(kStartNames[0], &m_dwImageFSStartBlock);
    m_api_p->SpecialFeatureGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
}

void BBMgr_ICERABase::DerivePartitions(u32 blocks) {
    for (u32 k = 0; k < kPartitions; ++k) {
        u32 start = k == 0 ? m_dwImageFSStartBlock : blocks;
        u32 value = 0;
        if (k > 0 && m_api_p->SpecialFeatureGet(kStartNames[k], &value) && value > m_FSPartStartBlk[k - 1] &&
            value < blocks)
            start = value;
        m_FSPartStartBlk[k] = start;
        const u32 room = blocks > start ? blocks - start : 0;
        m_FSPartDataBlks[k] = room;
        if (m_api_p->SpecialFeatureGet(kBlocksNames[k], &value) && value != 0 && value < room)
            m_FSPartDataBlks[k] = value;
    }
    for (u32 j = 0; j < kPartitions; ++j) {
        m_FSPartBBMax[j] = int(m_blk_bad_max);
        if (!InUse(j, blocks)) continue;
        for (u32 k = 0; k < kPartitions; ++k) {
            if (!(blocks > m_FSPartStartBlk[k] && m_FSPartStartBlk[k] > m_FSPartStartBlk[j])) continue;
            const long long room =
                (long long)m_FSPartStartBlk[k] - ((long long)m_FSPartStartBlk[j] + m_FSPartDataBlks[j]);
            if (room < 0) {
                dbgprintf("FS partition #%u overlaps partition #%u\n", j, k);
                ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "FS partition settings overlapped!");
            }
            m_FSPartBBMax[j] = int(room);
            break;
        }
    }
}

void BBMgr_ICERABase::CheckDevice() {
    const u32 fragments = Fragments();
    if ((m_data_width != 8 && m_data_width != 16) || fragments == 0 || SlotOffset(fragments - 1) + SlotBytes() > m_page_bytes ||
        m_main_bytes * 8 < m_dev_blocks || m_main_bytes < 64 || m_pages_per_blk < 2)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Page of %u bytes, %u-bit wide, not supported", m_page_bytes,
                    m_data_width);
}

void BBMgr_ICERABase::CheckAreas() {
    m_RBAStart = m_dev_blocks - m_blk_bad_max;
    m_RBASize = m_blk_bad_max;
    m_UBAStart = 0;
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_UBAStart >= m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "UBA area exceeds device size.");
    if (u64(m_RBAStart) + m_RBASize > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "RBA area exceeds device size.");
    if (m_RBAStart <= m_UBAStart && m_UBAStart <= m_RBAStart + m_RBASize)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "UBA start block is in RBA area.");
    m_UBASize = m_RBAStart > m_UBAStart ? m_img_blocks - (m_RBASize + m_UBAStart) : m_img_blocks - m_UBAStart;
}

void BBMgr_ICERABase::AllocatePages(SocketBuffers<u8>& pages) {
    pages.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Malloc is not successful.");
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(pages[s], 0xFF, m_page_bytes);
}

void BBMgr_ICERABase::ExchangeWordBytes(u8* page) {
    if (m_data_width == 16) BBMgr_SwapEndian(page, m_page_bytes, nullptr, 16);
}

void BBMgr_ICERABase::SelectBlocks(u32 blocks) {
    // Bounded by the device: the start setting may lie beyond it.
    const u32 fsStart = m_dwImageFSStartBlock < m_dev_blocks ? m_dwImageFSStartBlock : m_dev_blocks;
    for (u32 b = m_dwImageFSStartBlock - m_BootSpareBlks; b < fsStart; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 b = m_dwImageFSStartBlock; b < blocks; ++b)
        if (FindFSPartition(int(b)) < 0) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
}

void BBMgr_ICERABase::Initialize() {
    BadBlockMgr::Initialize();
    CheckDevice();
    ReadSettings();
    if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Too many BB allowed in header area!");
    const u32 blocks = NumBlocksProgGet();
    DerivePartitions(blocks);
    const u64 bootEnd = u64(m_dwNumHeaderCpy) + u64(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
    if (m_dwImageFSStartBlock < bootEnd) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Filesystem start block error");
    m_BootSpareBlks = m_dwImageFSStartBlock - u32(bootEnd);
    CheckAreas();
    AllocatePages(m_HeaderPageBuf);
    AllocatePages(m_BitmapPageBuf);
    AllocatePages(m_EccPageBuf);
    m_BadBlockInfo_p.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "assert failed: m_BadBlockInfo_p", ERR_ASSERT);
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);

    SelectBlocks(blocks);
    for (u32& listed : m_bb_listed) listed = 0;
    m_api_p->CommitBlockFlags();
    dbgprintf("%s::Initialize ()\n", ClassName());
    for (u32 k = 0; k < kPartitions; ++k)
        if (InUse(k, blocks))
            dbgprintf("FS partition[#%u], start blok = #%u, used data blocks = #%u, bb max = #%d\n", k,
                      m_FSPartStartBlk[k], m_FSPartDataBlks[k], m_FSPartBBMax[k]);
}

void BBMgr_ICERABase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (u32 s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
    if (logical < m_dwNumHeaderCpy) return;
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, physical, m_dwNumHeaderCpy);
        return;
    }
    const int k = FindFSPartition(int(logical));
    BlockNumTranslate_Skip(logical, physical, k >= 0 ? m_FSPartStartBlk[k] : m_dwImageFSStartBlock);
}

bool BBMgr_ICERABase::FailSocket(int socket, const char* line) {
    m_api_p->EventLogPost(line);
    return m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

bool BBMgr_ICERABase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const u32 blocks = NumBlocksProgGet();
    const u32 H = m_dwNumHeaderCpy, F = m_dwImageFSStartBlock;
    char line[160];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 dut = SocketNumChange(u32(s) + 1);
        const u32 header = H ? ListedInRange(s, 0, H - 1) : 0;
        const u32 boot = F > H ? ListedInRange(s, H, F - 1) : 0;
        bool alive = true;
        if (header > m_dwMaxBBallowedWithinHeaderArea) {
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks(%u) within header copy area on DUT%u, only #%u BB allowed\n",
                          header, dut, m_dwMaxBBallowedWithinHeaderArea);
            alive = FailSocket(s, line);
        } else if (boot > m_BootSpareBlks) {
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks(%u) within boot code copy area on DUT%u, only #%u BB allowed\n",
                          boot, dut, m_BootSpareBlks);
            alive = FailSocket(s, line);
        } else {
            for (u32 k = 0; k < kPartitions && alive; ++k) {
                if (!InUse(k, blocks)) continue;
                const long long last = (long long)m_FSPartStartBlk[k] + m_FSPartDataBlks[k] + m_FSPartBBMax[k] - 1;
                if (last < (long long)m_FSPartStartBlk[k]) continue;
                const u32 count =
                    ListedInRange(s, m_FSPartStartBlk[k], last > 0xFFFFFFFFLL ? 0xFFFFFFFFu : u32(last));
                if (int(count) <= m_FSPartBBMax[k]) continue;
                std::snprintf(line, sizeof line,
                              "There are too many bad blocks(%u) within FS partition(%u) on DUT%u, only #%d BB allowed\n",
                              count, k, dut, m_FSPartBBMax[k]);
                alive = FailSocket(s, line);
            }
        }
        if (!alive) return true;
    }
    return false;
}

u32 BBMgr_ICERABase::BootCopyBlock(int socket, u32 logical) {
    u32 physical[MAX_SOCKETS] = {logical, logical, logical, logical};
    BlockNumTranslate_Skip(logical, physical, m_dwNumHeaderCpy);
    return physical[socket];
}

void BBMgr_ICERABase::WriteExtraHeaderFields(int, u8*) {}

void BBMgr_ICERABase::BuildHeaderPage(int socket, u32 block) {
    u8* page = m_HeaderPageBuf[socket];
    ByteOrder::PutLe32(page + kDeviceBlocksField, m_dev_blocks);
    page[kCopyNumberField] = u8(block);
    page[kCopyNumberField + 1] = page[kCopyNumberField + 2] = page[kCopyNumberField + 3] = 0;
    for (u32 c = 0; c < kBootCopyFields; ++c)
        ByteOrder::PutLe32(page + kBootCopiesField + 4 * c,
                           BootCopyBlock(socket, m_dwNumHeaderCpy + c * m_dwBootCodeBlocks));
    WriteExtraHeaderFields(socket, page);
    ByteOrder::PutLe32(page, CalculateChecksumI4(page + kChecksumFirst, kChecksumBytes));
}

void BBMgr_ICERABase::BuildBitmapPage(int socket) {
    u8* page = m_BitmapPageBuf[socket];
    std::memset(page, 0x00, m_main_bytes);
    std::memset(page + m_main_bytes, 0xFF, m_page_bytes - m_main_bytes);
    for (u32 i = 0; i < m_bb_listed[socket]; ++i) {
        const u32 b = m_bb_table[socket][i].blk_num;
        if (b < m_dev_blocks) page[b / 8] = u8(page[b / 8] | (1u << (b % 8)));
    }
}

void BBMgr_ICERABase::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dwNumHeaderCpy) return;
    if (page <= 1) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            // Built in byte order, coded and handed out in the device's order.
            if (page == 0) {
                std::memcpy(m_HeaderPageBuf[s], data[s], m_page_bytes);
                ExchangeWordBytes(m_HeaderPageBuf[s]);
                BuildHeaderPage(s, block);
                std::memcpy(m_EccPageBuf[s], m_HeaderPageBuf[s], m_page_bytes);
            } else {
                BuildBitmapPage(s);
                std::memcpy(m_EccPageBuf[s], m_BitmapPageBuf[s], m_page_bytes);
            }
            ExchangeWordBytes(m_EccPageBuf[s]);
            FillCodeSlots(m_EccPageBuf[s]);
            data[s] = m_EccPageBuf[s];
        }
    }
    if (!m_dwMaxBBallowedWithinHeaderArea) return;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (ListedInRange(s, block, block)) {
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
        }
}

int BBMgr_ICERABase::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea ? 1 : 0; }

BBMARK_STYLE_E BBMgr_ICERABase::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_ICERABase::BB_TableGetNumPages() { return int(m_dwNumHeaderCpy); }

int BBMgr_ICERABase::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || u32(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = 1;
    return 1;
}

int BBMgr_ICERABase::BB_InitialHandleBBMark() {
    m_LastTablePage = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

void BBMgr_ICERABase::MergeBitmap(int socket, const u8* page) {
    for (u32 i = 0; 8 * i < m_dev_blocks && i < m_main_bytes; ++i)
        for (u32 j = 0; j < 8; ++j)
            if (((page[i] >> j) & 1) && 8 * i + j < m_dev_blocks)
                m_BadBlockInfo_p[8 * i + j] = u8(m_BadBlockInfo_p[8 * i + j] | (1u << socket));
}

int BBMgr_ICERABase::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    if (index < 0 || u32(index) >= m_dwNumHeaderCpy || !m_BadBlockInfo_p) return 0;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !data[s] || !m_EccPageBuf[s]) continue;
        u8* page = m_EccPageBuf[s];
        std::memset(page, 0xFF, m_page_bytes);
        CopyBusWords(data[s], page, m_page_size + m_spare_size, m_data_width);
        if (!CodesMatch(page)) {
            m_api_p->EventLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
            return 0;
        }
        // The bitmap was written in byte order.
        ExchangeWordBytes(page);
        MergeBitmap(s, page);
    }
    m_LastTablePage = index;
    return 1;
}

int BBMgr_ICERABase::BB_GetBadBlockInfo(u8* badBlockInfo) {
    // With no header copies no table was read: nothing to report.
    if (!badBlockInfo || !m_BadBlockInfo_p || m_dwNumHeaderCpy == 0 ||
        m_LastTablePage != int(m_dwNumHeaderCpy) - 1)
        return 0;
    std::memcpy(badBlockInfo, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}
