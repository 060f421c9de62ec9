#include "BBMgr_MtkWctBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ByteOrder.h"
#include "MtkHostBuffers.h"
#include "ose.h"

BBMgr_MtkWctBase::~BBMgr_MtkWctBase() = default;

// ---------------------------------------------------------------- Initialize

void BBMgr_MtkWctBase::Initialize() {
    BadBlockMgr::Initialize();
    ReadSettings();
    ReadPartitions();
    CheckCodeImages();
    ReadImageLayout();
    RefuseUnfitLayout();
    AllocateBuffers();
    if (Fmd5() && m_bFileSystem) ReadFmd5Regions();
    SetBlockFlags();
}

template <class Buffer>
void BBMgr_MtkWctBase::Take(Buffer& buffer, u32 count, u8 fill) {
    MtkHostBuffers::TakeFilled(buffer, *m_api_p, count, fill, SchemePlace(), "Out of memory for the MTK WCT maps");
}

void BBMgr_MtkWctBase::ReadSettings() {
    SourcePlace at = SchemePlace();
    m_api_p->SpecialFeatureGet("FMD Version", &m_FMDVersion);
    m_api_p->SpecialFeatureGet("ECC Version", &m_ECCVersion);
    m_api_p->SpecialFeatureGet("Feature set", &m_Feature);
    m_api_p->SpecialFeatureGet("Map Table Offset", &m_MapTableOffset);
    if (FeatureMode() == 0) ErrorRaise(ERR_SETTINGS, at.line, at.file, "Feature set 0 selects no control page arrangement.");
    m_bFileSystem = 0;
    m_FS_Start_L = m_dev_blocks;
    if (FeatureMode() == 1) {
        u32 blocks = 0;
        m_api_p->SpecialFeatureGet("Ex-Header Block", &blocks);
        m_ex_header0 = u16(blocks);
        m_ex_header1 = u16(blocks >> 16);
        m_api_p->SpecialFeatureGet("Ex-Header Addr", &m_ex_addr);
    } else {
        u32 start = 0;
        m_api_p->SpecialFeatureGet("FielSystem Start Block", &start);
        if (start != 0xFFFFFFFF) {
            m_bFileSystem = 1;
            m_FS_Start_L = start;
            m_api_p->SpecialFeatureGet("FielSystem Start Physical Block", &m_FS_Start_P);
            m_api_p->SpecialFeatureGet("FileSystem Physical number of Blocks", &m_FS_Blocks_P);
            const u32 regions = m_FS_Blocks_P / kRegionBlocks;
            if (regions > kMaxRegions) ErrorRaise(ERR_LAYOUT, at.line, at.file, "More than 255 FS regions.");
            m_region_num = u16(regions);
        }
    }
    m_api_p->SpecialFeatureGet("Max Partitions", &m_Partitions);
    if (m_Partitions == 0) ErrorRaise(ERR_SETTINGS, at.line, at.file, "Image Error: Number of Partitions set to 0.");
    if (m_Partitions > u32(kPartitions))
        ErrorRaise(ERR_SETTINGS, at.line, at.file, "Image Error: Number of Partitions exceeds 16.");
}

void BBMgr_MtkWctBase::ReadPartitions() {
    SourcePlace at = SchemePlace();
    u32 codePartitions = m_Partitions;
    bool fileSystemFound = false;
    for (u32 i = 0; i < m_Partitions; ++i) {
        char name[48];
        const char* const what[] = {"Start", "Size", "Attribute", "Max Blks"};
        u32* const field[] = {&m_dwPartitionStartBlock[i], &m_dwPartitionSize[i], &m_dwPartitionAttr[i],
                              &m_dwPartitionMaxblocks[i]};
        for (int f = 0; f < 4; ++f) {
            std::snprintf(name, sizeof name, "MTK Partition %u %s", unsigned(i), what[f]);
            m_api_p->SpecialFeatureGet(name, field[f]);
        }
        if (m_dwPartitionStartBlock[i] > m_dev_blocks && m_dwPartitionStartBlock[i] != kUnusedPartition)
            ErrorRaise(ERR_SETTINGS, at.line, at.file, "Partition Address exceeds device size.");
        if (FeatureMode() == 1 && !fileSystemFound && (m_dwPartitionAttr[i] & ATTR_FS_START)) {
            fileSystemFound = true;
            codePartitions = i;
            m_bFileSystem = 1;
        }
    }
    if (FeatureMode() == 1 && !fileSystemFound && !ModeOneWithoutFileSystem())
        ErrorRaise(ERR_SETTINGS, at.line, at.file, "Feature set 1 needs a partition with Attribute 0x04.");
    m_num_code_partitions = codePartitions;
    m_num_fs_partitions = m_Partitions - codePartitions;
    m_HeaderBlocks = m_dwPartitionStartBlock[0];
    if (FeatureMode() == 1 && m_bFileSystem) m_FS_Start_L = m_dwPartitionStartBlock[codePartitions];
}

bool BBMgr_MtkWctBase::ReadImage(u64 offset, u8* out, u32 length) const {
    if (offset + length > 0xFFFFFFFFu) return false;
    u8* at = out;
    if (m_api_p->ImageDataRead(u32(offset), &at, length) < length || !at) return false;
    if (at != out) std::memcpy(out, at, length);
    // A 16-bit device's image holds each word's bytes exchanged.
    if (m_data_width == 16)
        for (u32 i = 0; i + 1 < length; i += 2) std::swap(out[i], out[i + 1]);
    return true;
}

u32 BBMgr_MtkWctBase::ReadImageLe32(u64 offset) const {
    u8 bytes[4];
    if (!ReadImage(offset, bytes, 4)) {
        SourcePlace at = SchemePlace();
        const_cast<BBMgr_MtkWctBase*>(this)->ErrorRaise(ERR_LAYOUT, at.line, at.file, "Image too short for the MTK WCT layout.");
    }
    return ByteOrder::GetLe32(bytes);
}

void BBMgr_MtkWctBase::ReadImageLayout() {
    SourcePlace at = SchemePlace();
    if (m_bFileSystem && FeatureMode() != 1) m_logical_blk_num = ReadImageLe32(m_MapTableOffset);
    if (m_bFileSystem && !Fmd5()) {
        if (m_MapTableOffset < m_page_bytes) ErrorRaise(ERR_LAYOUT, at.line, at.file, "Map Table Offset leaves no pattern page.");
        Take(m_pattern_data, m_page_bytes, 0xFF);
        if (!ReadImage(m_MapTableOffset - m_page_bytes, m_pattern_data, m_page_bytes))
            ErrorRaise(ERR_LAYOUT, at.line, at.file, "Image too short for the MTK WCT layout.");
    }
    if (FeatureMode() != 1) return;
    const u32 o = m_ex_addr % M(), page = m_ex_addr / M();
    const u32 pages = o + kExHeaderBytes > M() ? 2 : 1;
    if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks || u64(page) + pages > m_pages_per_blk)
        ErrorRaise(ERR_SETTINGS, at.line, at.file, "Ex-Header Block or Addr beyond the device.");
    Take(m_ExHeaderImage, kExHeaderBytes, 0x00);
    const u64 first = u64(m_ex_header0) * m_pages_per_blk * m_page_bytes + u64(page) * m_page_bytes + o;
    const u32 head = pages == 1 ? kExHeaderBytes : M() - o;
    bool read = ReadImage(first, m_ExHeaderImage, head);
    if (read && head < kExHeaderBytes)
        read = ReadImage(first - o + m_page_bytes, m_ExHeaderImage + head, kExHeaderBytes - head);
    if (!read) ErrorRaise(ERR_LAYOUT, at.line, at.file, "Image too short for the MTK WCT layout.");
}

void BBMgr_MtkWctBase::RefuseUnfitLayout() {
    SourcePlace at = SchemePlace();
    if (!MtkSpareCodes::Fits(MtkSpareCodes::PageShape{M(), M(), m_spare_bytes}))
        ErrorRaise(ERR_LAYOUT, at.line, at.file, "Page size not supported by the MTK spare layout");
    if (m_FS_Start_L > m_dev_blocks) ErrorRaise(ERR_SETTINGS, at.line, at.file, "FielSystem Start Block exceeds device size.");
    for (u32 i = 0; i < m_num_code_partitions; ++i) {
        if (m_dwPartitionStartBlock[i] == kUnusedPartition) continue;
        if (u64(m_dwPartitionStartBlock[i]) + m_dwPartitionSize[i] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, at.line, at.file, "Partition Address exceeds device size.");
    }
    if (!m_bFileSystem || Fmd5()) return;
    if (u64(m_FS_Start_P) + u64(m_region_num) * kRegionBlocks > m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, at.line, at.file, "FS area exceeds device size.");
    if (u64(m_logical_blk_num) > u64(m_region_num) * kRegionDataBlocks)
        ErrorRaise(ERR_LAYOUT, at.line, at.file, "FS data blocks exceed the FS regions.");
    if (u64(m_FS_Start_L) + m_logical_blk_num + m_region_num > m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, at.line, at.file, "FS image blocks exceed device size.");
}

void BBMgr_MtkWctBase::AllocateBuffers() {
    Take(m_dwBlockMap, m_dev_blocks, 0xFF);
    Take(m_PageBuf, m_page_bytes, 0xFF);
    if (Fmd5()) Take(m_MapTableIdx, m_dev_blocks, 0xFF);
    if (FeatureMode() == 1) Take(m_ExHeader, kExHeaderBytes, 0x00);
    if (!m_bFileSystem) return;
    if (!Fmd5() && m_region_num) Take(m_BadBlksInRegion, m_region_num, 0x00);
    if (!Fmd5()) return;
    Take(m_FSRemapRec, m_blk_bad_max + 1, 0xFF);
    Take(m_logical_remap_blk, kMaxRegions, 0xFF);
    Take(m_RegionEntries, m_dev_blocks, 0x00);
    Take(m_RvdBlkIdx, WctRegionHeader::kMaxGroups, 0x00);
}

bool BBMgr_MtkWctBase::ReadRegionEntries(const RemapBlock& r) {
    const u64 base = u64(r.first) * m_pages_per_blk * m_page_bytes;
    for (u32 i = 0; i < r.header.PhysicalBlkNum; ++i) {
        u8 bytes[4];
        if (!ReadImage(base + WctRegionHeader::EntryOffset(i), bytes, 4)) return false;
        m_RegionEntries[i] = ByteOrder::GetLe32(bytes);
    }
    return true;
}

void BBMgr_MtkWctBase::ReadFmd5Regions() {
    SourcePlace at = SchemePlace();
    const u32 disks = FeatureMode() == 1 ? m_num_fs_partitions : 1;
    u32 count = 0;
    for (u32 d = 0; d < disks; ++d) {
        const u32 p = m_num_code_partitions + d;
        const u32 diskStart = FeatureMode() == 1 ? m_dwPartitionStartBlock[p] : m_FS_Start_L;
        const u32 diskBlocks = FeatureMode() == 1 ? m_dwPartitionSize[p] : m_logical_blk_num;
        if (diskStart >= m_dev_blocks) continue;
        for (u64 a = diskStart; a < u64(diskStart) + diskBlocks;) {
            if (count == kMaxRegions) ErrorRaise(ERR_LAYOUT, at.line, at.file, "More than 255 FS regions.");
            u8 bytes[WctRegionHeader::kBytes];
            if (a >= m_dev_blocks || !ReadImage(a * m_pages_per_blk * m_page_bytes, bytes, sizeof bytes))
                ErrorRaise(ERR_LAYOUT, at.line, at.file, "Image too short for the MTK WCT layout.");
            RemapBlock& r = m_logical_remap_blk[count];
            r.header = WctRegionHeader::Parse(bytes);
            r.first = u32(a);
            r.disk = d;
            if (const char* why = r.header.Check(r.first, m_dev_blocks)) ErrorRaise(ERR_LAYOUT, at.line, at.file, why);
            r.log_blk_num = r.header.MapBlock(r.first);
            r.mapping_table_size = r.header.mapping_table_size;
            if (!ReadRegionEntries(r)) ErrorRaise(ERR_LAYOUT, at.line, at.file, "Image too short for the MTK WCT layout.");
            for (u32 i = 0; i < r.header.PhysicalBlkNum; ++i)
                if (WctRegionHeader::EntryBlock(m_RegionEntries[i]) >= m_dev_blocks ||
                    WctRegionHeader::EntryGroup(m_RegionEntries[i]) >= r.header.GroupNum)
                    ErrorRaise(ERR_LAYOUT, at.line, at.file, "FS region entry beyond the device or its groups.");
            ++count;
            a = r.header.NextRegion(r.first);
        }
    }
    m_region_num = u16(count);
}

void BBMgr_MtkWctBase::CommitRun() {
    if (CommitsEachRun()) m_api_p->CommitBlockFlags();
}

void BBMgr_MtkWctBase::SetBlockFlags() {
    auto deselect = [this](u64 from, u64 to) {
        for (u64 b = from; b < to && b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(1, u32(b), 0);
    };
    deselect(0, m_dwPartitionStartBlock[0]);
    CommitRun();
    if (m_bFileSystem && !Fmd5()) {
        const u64 patterns = u64(m_FS_Start_L) + m_logical_blk_num;
        for (u32 k = 0; k < m_region_num; ++k) m_api_p->SetBlockFlag(1, u32(patterns + k), 1);
        deselect(patterns + m_region_num, m_dev_blocks);
        CommitRun();
    } else if (m_bFileSystem) {
        for (u32 r = 0; r < m_region_num; ++r) {
            const RemapBlock& region = m_logical_remap_blk[r];
            deselect(region.first, region.log_blk_num);
            m_api_p->SetBlockFlag(1, region.log_blk_num, 1);
        }
        CommitRun();
    }
    const u32 C = m_num_code_partitions;
    for (u32 i = 0; i < C; ++i) {
        const u32 start = m_dwPartitionStartBlock[i];
        if (start >= m_dev_blocks) continue;
        m_api_p->SetBlockFlag(1, start, 1);
        const u32 next = i + 1 < C ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
        deselect(u64(start) + m_dwPartitionSize[i], next);
        CommitRun();
    }
    if (!CommitsEachRun()) m_api_p->CommitBlockFlags();
}

// ---------------------------------------------------------------- maps

void BBMgr_MtkWctBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks) {
        SourcePlace at = SchemePlace();
        ErrorRaise(ERR_SCHEME, at.line, at.file, nullptr);
    }
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 block = MapEntry(s, logical);
        physical[s] = block == kNoBlock ? m_dev_blocks - 1 : block;
    }
}

u32 BBMgr_MtkWctBase::NumBlocksProgGet() { return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0; }

u32 BBMgr_MtkWctBase::MapEntry(int socket, u64 block) const {
    if (!m_dwBlockMap[socket] || block >= m_dev_blocks) return kNoBlock;
    return m_dwBlockMap[socket][block];
}

u32 BBMgr_MtkWctBase::Pos(int socket, u64 block) const {
    if (!Fmd5()) return MapEntry(socket, block);
    if (!m_MapTableIdx[socket] || block >= m_dev_blocks) return kNoBlock;
    return m_MapTableIdx[socket][block];
}

bool BBMgr_MtkWctBase::FailSocket(int socket, const char* line) {
    if (m_failedByLayout & (1u << socket)) return false;
    m_api_p->EventLogPost(line);
    m_failedByLayout |= 1u << socket;
    return !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

bool BBMgr_MtkWctBase::FailSocketf(int socket, const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return FailSocket(socket, line);
}

bool BBMgr_MtkWctBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_failedByLayout = 0;
    bool stop = false;
    if (m_bFileSystem && FeatureMode() != 1)
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (m_bb_found[s] <= m_blk_bad_max && CheckFileSystemLimit(s)) stop = true;
    if (stop) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (MapSocket(s)) stop = true;
    if (FeatureMode() == 1)
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            std::memcpy(m_ExHeader[s], m_ExHeaderImage, kExHeaderBytes);
            PatchExHeader(s, m_ExHeader[s]);
        }
    return stop;
}

bool BBMgr_MtkWctBase::CheckFileSystemLimit(int socket) {
    const u64 last = u64(m_FS_Start_P) + u64(kRegionBlocks) * m_region_num;
    const u32 found = last == m_FS_Start_P ? 0 : ListedInRange(socket, m_FS_Start_P, u32(last > 0xFFFFFFFFu ? 0xFFFFFFFFu : last - 1));
    const s64 limit = s64(m_region_num) * kRegionDataBlocks - s64(m_logical_blk_num);
    // Image-described regions are not 256 blocks long; a count beyond them
    // sets no limit.
    if (limit < 0 || found <= limit) return false;
    return FailSocketf(socket, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n", int(found),
                       int(SocketNumChange(socket + 1)), int(limit));
}

bool BBMgr_MtkWctBase::MapSocket(int socket) {
    std::memset(m_dwBlockMap[socket], 0xFF, m_dev_blocks * 4);
    if (m_MapTableIdx[socket]) std::memset(m_MapTableIdx[socket], 0xFF, m_dev_blocks * 4);
    m_FSRemapCount[socket] = 0;
    bool stop = Fmd5() ? MapCodeFmd5(socket) : MapCodeFmd4(socket);
    if (!m_bFileSystem || (m_failedByLayout & (1u << socket))) return stop;
    if (Fmd5() ? MapFileSystemFmd5(socket) : MapFileSystemFmd4(socket)) stop = true;
    return stop;
}

bool BBMgr_MtkWctBase::PlaceCounted(int socket, u32 first, u32 end, u32 shift) {
    const u32 last = end < m_dev_blocks ? end : m_dev_blocks;
    for (u32 j = first; j < last; ++j) {
        const u32 block = SkipBlock(socket, j - m_dwPartitionStartBlock[0] + shift, 0);
        // Without a file system the stream runs on past the last code
        // partition, over blocks that are never programmed.
        if (block >= m_dev_blocks && !m_bFileSystem && j >= CodePartitionsEnd()) break;
        // A block past the device end matters where this job programs it.
        if (block >= m_dev_blocks && !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, j)) continue;
        if (block >= m_dev_blocks)
            return FailSocketf(socket, "Not enough good blocks for the code area on DUT%d", int(SocketNumChange(socket + 1)));
        m_dwBlockMap[socket][j] = block;
    }
    return false;
}

bool BBMgr_MtkWctBase::PlaceBudget(int socket, u32 p) {
    const u32 prev = p - 1, budget = m_dwPartitionMaxblocks[prev];
    const u32 anchor = budget ? MapEntry(socket, m_dwPartitionStartBlock[prev])
                              : MapEntry(socket, u64(m_dwPartitionStartBlock[prev]) + m_dwPartitionSize[prev] - 1);
    u64 next = budget ? u64(anchor) + budget : u64(anchor) + 1;
    for (u32 t = 0; t < m_dwPartitionSize[p]; ++t) {
        while (next < m_dev_blocks && !IsGood(socket, u32(next))) ++next;
        if (anchor == kNoBlock || next >= m_dev_blocks)
            return FailSocketf(socket, "Not enough good blocks for the code area on DUT%d", int(SocketNumChange(socket + 1)));
        m_dwBlockMap[socket][m_dwPartitionStartBlock[p] + t] = u32(next++);
    }
    return false;
}

u32 BBMgr_MtkWctBase::CodePartitionsEnd() const {
    u64 end = 0;
    for (u32 i = 0; i < m_num_code_partitions; ++i)
        if (m_dwPartitionStartBlock[i] != kUnusedPartition) {
            const u64 last = u64(m_dwPartitionStartBlock[i]) + m_dwPartitionSize[i];
            if (last > end) end = last;
        }
    return end < m_dev_blocks ? u32(end) : m_dev_blocks;
}

// The first budget partition: from `from` on, the first with a budget.
static u32 FirstBudget(const u32* maxblocks, u32 from, u32 C) {
    u32 i = from;
    while (i < C && maxblocks[i] == 0) ++i;
    return i;
}

bool BBMgr_MtkWctBase::MapCodeFmd4(int s) {
    const u32 C = m_num_code_partitions;
    const u32* start = m_dwPartitionStartBlock;
    if (FeatureMode() == 3) return PlaceCounted(s, start[0], m_FS_Start_L, 0);
    const u32 i = FirstBudget(m_dwPartitionMaxblocks, FeatureMode() == 2 ? 2 : 4, C);
    const u32 end = i < C ? start[i] : m_FS_Start_L;
    if (FeatureMode() == 2) {
        if (PlaceCounted(s, start[0], end, 0)) return true;
    } else {
        if (PlaceCounted(s, start[0], start[3], 0) || PlaceCounted(s, start[3], end, 5)) return true;
    }
    for (u32 p = i; p < C && !(m_failedByLayout & (1u << s)); ++p)
        if (start[p] != kUnusedPartition && PlaceBudget(s, p)) return true;
    return false;
}

u32 BBMgr_MtkWctBase::LastCodeBlock(int s) const {
    const u32 C = m_num_code_partitions;
    if (FeatureMode() == 3) return MapEntry(s, u64(m_FS_Start_L) - 1);
    const u32 i = FirstBudget(m_dwPartitionMaxblocks, FeatureMode() == 2 ? 2 : 4, C);
    if (i < C) return MapEntry(s, u64(m_dwPartitionStartBlock[C - 1]) + m_dwPartitionSize[C - 1] - 1);
    return MapEntry(s, u64(m_FS_Start_L) - 1);
}

bool BBMgr_MtkWctBase::MapFileSystemFmd4(int s) {
    const u32 last = LastCodeBlock(s);
    if (last != kNoBlock && last >= m_FS_Start_P)
        return FailSocketf(s, "FS Image start after %d, on DUT%d, currently %d \n", int(m_FS_Start_P),
                           int(SocketNumChange(s + 1)), int(last));
    if (FeatureMode() == 1) return FailSocket(s, "Format 3 does not use FMD4x \n");
    u32* map = m_dwBlockMap[s];
    const u32 patterns = m_FS_Start_L + m_logical_blk_num;
    for (u32 k = 0; k < m_region_num; ++k) {
        const u32 first = m_FS_Start_P + k * kRegionBlocks;
        m_BadBlksInRegion[s][k] = ListedInRange(s, first, first + kRegionBlocks - 1);
        u32 block = first;
        while (block < first + kRegionBlocks && !IsGood(s, block)) ++block;
        if (block == first + kRegionBlocks)
            return FailSocketf(s, "No good block for FS region %u on DUT%d", unsigned(k), int(SocketNumChange(s + 1)));
        map[patterns + k] = block;
    }
    bool started = false;
    u32 region = 0, next = 0;
    for (u32 j = 0; j < m_logical_blk_num; ++j) {
        const u32 value = ReadImageLe32(u64(m_MapTableOffset) + 4 + 4 * u64(j));
        // The regions whose running capacity is at or below the value.
        u32 k = 0;
        s64 offset = 0;
        for (u32 m = 0; m < m_region_num; ++m) {
            offset += s64(kRegionDataBlocks) - s64(m_BadBlksInRegion[s][m]);
            if (offset <= s64(value)) ++k;
        }
        if (k >= m_region_num || (started && k < region))
            return FailSocketf(s, "FS logical block %u has no region on DUT%d", unsigned(value), int(SocketNumChange(s + 1)));
        if (!started || k > region) {
            started = true;
            region = k;
            next = map[patterns + k] + 1;
        }
        const u32 regionEnd = m_FS_Start_P + (region + 1) * kRegionBlocks;
        while (next < regionEnd && !IsGood(s, next)) ++next;
        if (next >= regionEnd)
            return FailSocketf(s, "FS logical block %u has no region on DUT%d", unsigned(value), int(SocketNumChange(s + 1)));
        map[m_FS_Start_L + j] = next++;
    }
    return false;
}

bool BBMgr_MtkWctBase::TryMapTableEntry(u32 index, u32& value) const {
    if (index >= m_dev_blocks) return false;
    const u64 o = u64(m_MapTableOffset) + 4 + 4 * u64(index);
    u8 bytes[4];
    if (!ReadImage(o + (o / M()) * m_spare_bytes, bytes, 4)) return false;
    value = ByteOrder::GetLe32(bytes);
    return true;
}

bool BBMgr_MtkWctBase::MapCodeFmd5(int s) {
    const u32 C = m_num_code_partitions;
    const u32* start = m_dwPartitionStartBlock;
    const u32* size = m_dwPartitionSize;
    if (C == 0 || start[0] == kUnusedPartition) return false;
    for (u32 n = 0; n < size[0]; ++n) {
        const u32 block = SkipBlock(s, n, 0);
        if (block >= m_dev_blocks)
            return FailSocketf(s, "Not enough good blocks for the code area on DUT%d", int(SocketNumChange(s + 1)));
        m_dwBlockMap[s][start[0] + n] = block;
    }
    const u32 lastOfFirst = MapEntry(s, u64(start[0]) + size[0] - 1);
    u32 x = 0, value = 0;
    while (TryMapTableEntry(x, value) && value != lastOfFirst) ++x;
    if (lastOfFirst == kNoBlock || value != lastOfFirst)
        return FailSocketf(s, "Map table holds no block %d on DUT%d", int(lastOfFirst), int(SocketNumChange(s + 1)));
    ++x;
    for (u32 p = 1; p < C; ++p) {
        if (start[p] == kUnusedPartition) continue;
        if (p >= 2 && m_dwPartitionMaxblocks[p - 1]) {
            const u32 anchor = Pos(s, start[p - 1]);
            if (anchor == kNoBlock)
                return FailSocketf(s, "Map table ends before partition %u on DUT%d", unsigned(p), int(SocketNumChange(s + 1)));
            x = anchor + m_dwPartitionMaxblocks[p - 1];
        }
        if (u64(start[3]) == u64(start[p - 1]) + size[p - 1]) x += 5;
        for (u32 j = start[p]; j < start[p] + size[p]; ++j) {
            bool found;
            while ((found = TryMapTableEntry(x, value)) && value < m_dev_blocks && !IsGood(s, value)) ++x;
            if (!found || value >= m_dev_blocks)
                return FailSocketf(s, "Map table ends before partition %u on DUT%d", unsigned(p), int(SocketNumChange(s + 1)));
            m_dwBlockMap[s][j] = value;
            m_MapTableIdx[s][j] = x++;
        }
        PartitionMapped(s, p);
    }
    return false;
}

bool BBMgr_MtkWctBase::MapFileSystemFmd5(int s) {
    for (u32 r = 0; r < m_region_num; ++r)
        if (MapRegionFmd5(s, r)) return true;
    return false;
}

bool BBMgr_MtkWctBase::MapRegionFmd5(int s, u32 region) {
    const RemapBlock& r = m_logical_remap_blk[region];
    const WctRegionHeader& h = r.header;
    if (!ReadRegionEntries(r)) {
        SourcePlace at = SchemePlace();
        ErrorRaise(ERR_LAYOUT, at.line, at.file, "Image too short for the MTK WCT layout.");
    }
    for (u32 g = 0; g < h.GroupNum; ++g) m_RvdBlkIdx[g] = h.RvdBlkStartAddr;
    const u32 firstData = h.FirstDataBlock(r.first);
    for (u32 j = 0; j < h.DataBlknum; ++j) {
        const u32 g = WctRegionHeader::EntryGroup(m_RegionEntries[j]);
        u32 block = WctRegionHeader::EntryBlock(m_RegionEntries[j]);
        while (!IsGood(s, block)) {
            u32& idx = m_RvdBlkIdx[g];
            while (idx < h.PhysicalBlkNum && WctRegionHeader::EntryGroup(m_RegionEntries[idx]) != g) ++idx;
            if (idx >= h.PhysicalBlkNum)
                return FailSocketf(s, "No reserved FS block left in region %u on DUT%d", unsigned(region),
                                   int(SocketNumChange(s + 1)));
            if (m_FSRemapCount[s] >= m_blk_bad_max)
                return FailSocketf(s, "Too many FS block replacements on DUT%d", int(SocketNumChange(s + 1)));
            block = WctRegionHeader::EntryBlock(m_RegionEntries[idx]);
            FSRemapRecord& rec = m_FSRemapRec[s][m_FSRemapCount[s]++];
            rec.region = u8(region);
            rec.entry = u16(j);
            rec.group = u8(g);
            rec.reserved = u16(idx / h.GroupNum);
            rec.nextReserved = u16(idx / h.GroupNum + 1);
            ++idx;
        }
        m_dwBlockMap[s][firstData + j] = block;
        if (r.disk == 0 && j == 0 && block < m_FS_Start_P &&
            FailSocketf(s, "FS Image start after %d, on DUT%d, currently %d \n", int(m_FS_Start_P),
                        int(SocketNumChange(s + 1)), int(block)))
            return true;
    }
    return FindMapBlock(s, r);
}

bool BBMgr_MtkWctBase::FindMapBlock(int s, const RemapBlock& r) {
    s64 x = s64(r.header.PhysicalBlkNum) - 1;
    for (;;) {
        if (s64(m_RvdBlkIdx[0]) >= x) break;
        while (x >= 0 && !IsGood(s, WctRegionHeader::EntryBlock(m_RegionEntries[x]))) --x;
        if (x < 0) break;  // every entry below bad: nothing left to search
        if (WctRegionHeader::EntryGroup(m_RegionEntries[x]) == 0) {
            m_dwBlockMap[s][r.log_blk_num] = WctRegionHeader::EntryBlock(m_RegionEntries[x]);
            return false;
        }
        --x;
    }
    return FailSocketf(s, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n",
                       int(SocketNumChange(s + 1)));
}
