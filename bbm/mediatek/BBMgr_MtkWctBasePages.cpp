// The pages the WCT layouts rebuild per socket: boot header, list header,
// space and list pages, block tables, extended header, pattern and
// mapping-table pages, and the spare layouts over them.
#include "BBMgr_MtkWctBase.h"

#include <cstring>

#include "ByteOrder.h"
#include "MtkSpacePage.h"

namespace {
const char kListHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";  // written without its terminator
}  // namespace

// ---------------------------------------------------------------- pages

void BBMgr_MtkWctBase::CopyImagePage(const u8* image) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* buffer = m_PageBuf[s];
        std::memcpy(buffer, image, m_page_bytes);
        if (m_data_width == 16) BBMgr_SwapEndian(buffer, m_page_bytes, nullptr, 16);
    }
}

void BBMgr_MtkWctBase::FinishPages(bool fileSystemPage, bool withSpare, u32 value) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* buffer = m_PageBuf[s];
        if (withSpare) SetSpare(buffer, fileSystemPage, value);
        if (m_data_width == 16) BBMgr_SwapEndian(buffer, m_page_bytes, nullptr, 16);
    }
}

void BBMgr_MtkWctBase::SetSpare(u8* page, bool fileSystemPage, u32 value) const {
    u8* spare = page + M();
    const bool large = M() == 2048;
    const u32 sectors = large ? 4 : 1;
    for (u32 k = 0; k < sectors; ++k) {
        const u8* sector = page + 512 * k;
        if (m_ECCVersion == 2) {
            const u32 d = large ? 8 + 16 * k : 8;
            MtkSpareCodes::make_ecc_256_ECC2(spare + d, sector);
            MtkSpareCodes::make_ecc_256_ECC2(spare + d + 3, sector + 256);
            if (fileSystemPage) MtkSpareCodes::make_ecc_8_ECC2(spare + d + 6, spare + d - 8);
        } else {
            const u32 at = fileSystemPage ? (large ? 8 + 16 * k : 0) : (large ? 44 + 4 * k : 8);
            MtkSpareCodes::GetECCVal(sector, spare + at);
        }
    }
    if (m_ECCVersion == 2) return;
    if (!fileSystemPage)
        MtkSpareCodes::PutSpareSum(spare, m_spare_bytes);
    else if (!Fmd5())
        ByteOrder::PutLe32(spare + (large ? 4 : 12), value);
}

void BBMgr_MtkWctBase::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                   ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const u8* image = data[0];
    bool built;
    if (block == m_dwPartitionStartBlock[0] && page == 0) {
        BuildBootHeaderPage(image);
        built = true;
    } else if (block >= m_FS_Start_L) {
        built = BuildFileSystemPage(block, page, image);
    } else {
        built = BuildCodePage(block, page, image);
    }
    if (!built) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_PageBuf[s];
}

bool BBMgr_MtkWctBase::BuildCodePage(u32 block, u32 page, const u8* image) {
    const u32* start = m_dwPartitionStartBlock;
    switch (FeatureMode()) {
        case 3:
            if (block == start[1] && page == m_pages_per_blk - 1) {
                BuildListPage(image);
                return true;
            }
            return BuildBlockTablePage(block, page, image, 2);
        case 2:
            if (block == start[1] && page <= 2) break;
            return BuildBlockTablePage(block, page, image, 3);
        default:
            if (block == m_ex_header0 || block == m_ex_header1) return BuildExHeaderPage(page, image);
            if (block == start[2] && page <= 2) break;
            return BuildBlockTablePage(block, page, image, 4);
    }
    if (page == 0)
        BuildListHeaderPage(image);
    else if (page == 1)
        BuildSpacePage(image);
    else
        BuildListPage(image);
    return true;
}

void BBMgr_MtkWctBase::BuildBootHeaderPage(const u8* image) {
    CopyImagePage(image);
    const u32* start = m_dwPartitionStartBlock;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32 headerXor = 0;
        if (FeatureMode() == 1 && m_ExHeader[s])
            for (u32 w = 0; w < kExHeaderBytes; w += 4) headerXor ^= ByteOrder::GetLe32(m_ExHeader[s] + w);
        for (u32 record = 0; record < 8; ++record) {
            u8* at = m_PageBuf[s] + 64 * record;
            if (FeatureMode() == 1) ByteOrder::PutLe32(at + 24, ByteOrder::GetLe32(at + 24) ^ headerXor);
            for (u32 n = 1; n <= 6; ++n) {
                const u64 b = u64(start[0]) + n;
                ByteOrder::PutLe16(at + 50 + 2 * (n - 1), b < start[1] ? u16(MapEntry(s, b)) : 0);
            }
        }
    }
    FinishPages(false, true, 0);
}

void BBMgr_MtkWctBase::BuildListHeaderPage(const u8* image) {
    CopyImagePage(image);
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memcpy(m_PageBuf[s], kListHeader, sizeof kListHeader - 1);
    FinishPages(false, false, 0);
}

BBMgr_MtkWctBase::ControlLayout BBMgr_MtkWctBase::ListLayout() const {
    const u32 C = m_num_code_partitions;
    if (FeatureMode() == 3) return {1, C, C - 1};
    if (FeatureMode() == 1 && (Attr(C - 1) & ATTR_U_IMAGE)) return {2, C - 1, C - 3};
    return {2, C, C - 2};
}

BBMgr_MtkWctBase::ControlLayout BBMgr_MtkWctBase::SpaceLayout() const {
    const u32 C = m_num_code_partitions;
    if (FeatureMode() == 2) return {2, C, C - 2};
    if (Attr(C - 1) & ATTR_U_IMAGE) return {3, C - 1, C - 4};
    return {3, C, C - 3};
}

void BBMgr_MtkWctBase::BuildListPage(const u8* image) {
    CopyImagePage(image);
    const ControlLayout layout = ListLayout();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* page = m_PageBuf[s];
        for (u32 k = 0; k < 10; ++k) {
            const u32 i = layout.first + k;
            if (HiddenFromLists(i)) continue;
            u8* record = page + 16 * k;
            const bool placed = i < layout.limit && !(FeatureMode() == 1 && k == 0);
            ByteOrder::PutLe32(record + 8, placed ? Pos(s, m_dwPartitionStartBlock[i]) : 0);
            if (Attr(i) & ATTR_MFLASH)
                std::memcpy(record + 12, "ENFB", 4);
            else if (Attr(i) & ATTR_RESB)
                std::memcpy(record + 12, "RESB", 4);
        }
        ByteOrder::PutLe32(page + 160, layout.count);
        for (u32 k = 0; k < 10; ++k) {
            const u32 i = layout.first + k;
            if (i < layout.limit && !HiddenFromLists(i) && (Attr(i) & ATTR_FIRST_LIST))
                ByteOrder::PutLe32(page + 8, Pos(s, m_dwPartitionStartBlock[i]));
        }
    }
    FinishPages(false, true, 0);
}

void BBMgr_MtkWctBase::PutSpaceEntry(int socket, u8* entry, u32 i, u32 limit) const {
    std::memset(entry, 0, 12);
    if (i >= limit || HiddenFromLists(i)) return;
    MtkSpacePage::PutEntry(entry, Pos(socket, m_dwPartitionStartBlock[i]),
                           Pos(socket, u64(m_dwPartitionStartBlock[i]) + m_dwPartitionSize[i] - 1),
                           m_dwPartitionMaxblocks[i]);
}

void BBMgr_MtkWctBase::PutSpaceImageRecord(int socket, u8* record) const {
    const u32 C = m_num_code_partitions;
    std::memset(record, 0xFF, 16);
    if (!(Attr(C - 1) & ATTR_U_IMAGE)) return;
    ByteOrder::PutLe32(record, Pos(socket, m_dwPartitionStartBlock[C - 1]));
    ByteOrder::PutLe32(record + 4, Pos(socket, u64(m_dwPartitionStartBlock[C - 1]) + m_dwPartitionSize[C - 1] - 1));
}

void BBMgr_MtkWctBase::BuildSpacePage(const u8* image) {
    CopyImagePage(image);
    const ControlLayout layout = SpaceLayout();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* page = m_PageBuf[s];
        ByteOrder::PutLe32(page + 4, layout.count);
        for (u32 k = 0; k < MtkSpacePage::kEntries; ++k)
            PutSpaceEntry(s, MtkSpacePage::EntryAt(page, k), layout.first + k, layout.limit);
        PutSpaceImageRecord(s, page + MtkSpacePage::kRecordAt);
        MtkSpacePage::Seal(page);
    }
    FinishPages(false, true, 0);
}

bool BBMgr_MtkWctBase::BuildBlockTablePage(u32 block, u32 page, const u8* image, u32 firstPartition) {
    for (u32 p = firstPartition; p < m_num_code_partitions; ++p) {
        if (m_dwPartitionStartBlock[p] != block || !(Attr(p) & TableAttributes())) continue;
        const u32 skipped = FeatureMode() == 1 && (Attr(p) & ATTR_TABLE_PAGE1) ? 1 : 0;
        const u32 perPage = M() / 4, size = m_dwPartitionSize[p];
        if (page < skipped) return false;
        const u64 first = u64(page - skipped) * perPage;
        if (first > size) return false;
        const u64 end = first + perPage < size ? first + perPage : size;
        CopyImagePage(image);
        for (int s = 0; s < MAX_SOCKETS; ++s)
            // Entry t names block start + 1 + t: only the blocks of the
            // partition itself, so the last entry keeps the image's bytes.
            for (u64 t = first; t < end && t + 1 < size; ++t)
                ByteOrder::PutLe32(m_PageBuf[s] + 4 * (t - first), Pos(s, u64(block) + 1 + t));
        FinishPages(false, true, 0);
        return true;
    }
    return false;
}

void BBMgr_MtkWctBase::PatchExHeader(int socket, u8* header) const {
    const u64 b0 = m_ex_header0 == 0 ? 0 : m_dwPartitionStartBlock[1];
    const u64 last = u64(m_dwPartitionStartBlock[1]) + m_dwPartitionSize[1] - 1;
    for (u32 n = 0; n < 10; ++n)
        if (b0 + n <= last) ByteOrder::PutLe32(header + 32 + 8 * n, Pos(socket, b0 + n));
    ByteOrder::PutLe32(header + 108, Pos(socket, last));
}

bool BBMgr_MtkWctBase::BuildExHeaderPage(u32 page, const u8* image) {
    const u32 first = m_ex_addr / M(), second = (m_ex_addr + kExHeaderBytes) / M(), o = m_ex_addr % M();
    if (page != first && page != second) return false;
    CopyImagePage(image);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (first == second)
            std::memcpy(m_PageBuf[s] + o, m_ExHeader[s], kExHeaderBytes);
        else if (page == first)
            std::memcpy(m_PageBuf[s] + o, m_ExHeader[s], M() - o);
        else
            std::memcpy(m_PageBuf[s], m_ExHeader[s] + (M() - o), kExHeaderBytes - (M() - o));
    }
    FinishPages(false, true, 0);
    return true;
}

bool BBMgr_MtkWctBase::BuildFileSystemPage(u32 block, u32 page, const u8* image) {
    if (!m_bFileSystem) return false;
    if (!Fmd5()) {
        const u64 patterns = u64(m_FS_Start_L) + m_logical_blk_num;
        if (FeatureMode() == 1 || page != 0 || block < patterns || block >= patterns + m_region_num) return false;
        BuildPatternPage(u32(block - patterns), image);
        return true;
    }
    return FeatureMode() == 1 && BuildMappingTablePage(block, page, image);
}

void BBMgr_MtkWctBase::BuildPatternPage(u32 region, const u8*) {
    CopyImagePage(m_pattern_data);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 value = m_BadBlksInRegion[s][region] + 12;
        ByteOrder::PutLe32(m_PageBuf[s] + 64, value);
        ByteOrder::PutLe32(m_PageBuf[s] + 320, value);
        SetSpare(m_PageBuf[s], true, value);
        if (m_data_width == 16) BBMgr_SwapEndian(m_PageBuf[s], m_page_bytes, nullptr, 16);
    }
}

bool BBMgr_MtkWctBase::BuildMappingTablePage(u32 block, u32 page, const u8* image) {
    u32 region = 0;
    while (region < m_region_num && m_logical_remap_blk[region].log_blk_num != block) ++region;
    if (region == m_region_num) return false;
    const RemapBlock& r = m_logical_remap_blk[region];
    const u64 pageStart = u64(page) * M();
    if (pageStart >= r.mapping_table_size) return false;
    CopyImagePage(image);
    // Table byte t lands on page byte t - pageStart, when the page holds it.
    auto put16 = [&](u8* buffer, s64 t, u16 value) {
        for (int i = 0; i < 2; ++i)
            if (t + i >= s64(pageStart) && t + i < s64(pageStart + M())) buffer[t + i - s64(pageStart)] = u8(value >> (8 * i));
    };
    const s64 groupSlots = s64(r.mapping_table_size) - 16;
    const bool pageHoldsGroups = groupSlots >= s64(pageStart) && groupSlots < s64(pageStart + M());
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 n = 0; n < m_FSRemapCount[s]; ++n) {
            const FSRemapRecord& rec = m_FSRemapRec[s][n];
            if (rec.region != region) continue;
            put16(m_PageBuf[s], 2 * s64(rec.entry), rec.reserved);
            if (pageHoldsGroups) put16(m_PageBuf[s], groupSlots + 2 * s64(rec.group), rec.nextReserved);
        }
    FinishPages(true, true, 0);
    return true;
}
