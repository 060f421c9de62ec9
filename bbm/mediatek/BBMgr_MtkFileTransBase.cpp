#include "BBMgr_MtkFileTransBase.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "ose.h"

#define MTK_PARTITION_NAMES(WHAT)                                                                              \
    {                                                                                                          \
        "MTK Partition 1 " WHAT, "MTK Partition 2 " WHAT, "MTK Partition 3 " WHAT, "MTK Partition 4 " WHAT,    \
            "MTK Partition 5 " WHAT, "MTK Partition 6 " WHAT, "MTK Partition 7 " WHAT, "MTK Partition 8 " WHAT, \
            "MTK Partition 9 " WHAT, "MTK Partition 10 " WHAT, "MTK Partition 11 " WHAT,                     \
            "MTK Partition 12 " WHAT, "MTK Partition 13 " WHAT, "MTK Partition 14 " WHAT,                    \
            "MTK Partition 15 " WHAT, "MTK Partition 16 " WHAT                                               \
    }

const char* const BBMgr_MtkFileTransBase::kStartNames[kPartitions] = MTK_PARTITION_NAMES("Start");
const char* const BBMgr_MtkFileTransBase::kSizeNames[kPartitions] = MTK_PARTITION_NAMES("Size");
const char* const BBMgr_MtkFileTransBase::kCodeFlagNames[kPartitions] = MTK_PARTITION_NAMES("CodeFlag");

BBMgr_MtkFileTransBase::~BBMgr_MtkFileTransBase() = default;

// ---------------------------------------------------------------- settings

void BBMgr_MtkFileTransBase::ReadPartitionSettings(const char* const* const flagNames[], u32* const flags[],
                                                   int flagCount, SourcePlace caller) {
    for (int i = 0; i < kPartitions; ++i) {
        SFValueGetPrivate(kStartNames[i], &m_dwPartitionStartBlock[i], caller.line, caller.file);
        SFValueGetPrivate(kSizeNames[i], &m_dwPartitionSize[i], caller.line, caller.file);
        SFValueGetPrivate(kCodeFlagNames[i], &m_dwPartitionCodeFlag[i], caller.line, caller.file);
        for (int f = 0; f < flagCount; ++f) SFValueGetPrivate(flagNames[f][i], &flags[f][i], caller.line, caller.file);
        if (m_dwPartitionStartBlock[i] > m_dev_blocks && m_dwPartitionStartBlock[i] != kUnusedPartition)
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition Address exceeds device size.");
    }
}

void BBMgr_MtkFileTransBase::ChooseFileSystemArea(const u32 fsDataBlocks[kPartitions]) {
    // No file-system partition at all is taken like an unused one: the whole
    // device is code area.
    m_bFileSystem = 0;
    m_FS_Start = m_dev_blocks;
    for (int i = 0; i < kPartitions; ++i) {
        if (m_dwPartitionCodeFlag[i] != 0) continue;
        if (m_dwPartitionStartBlock[i] != kUnusedPartition) {
            m_bFileSystem = 1;
            m_FS_Start = m_dwPartitionStartBlock[i];
            m_region_num = m_dwPartitionSize[i] / kRegionBlocks;
            m_Codepart_num = u32(i);
            m_logical_blk_num = fsDataBlocks[i];
        }
        break;
    }
    if (TracesLayout())
        dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", int(m_region_num),
                  int(m_logical_blk_num), int(m_Codepart_num));
}

MtkSpareCodes::PageShape BBMgr_MtkFileTransBase::PageShape() const {
    return MtkSpareCodes::PageShape{m_page_size, m_main_bytes, m_spare_bytes};
}

void BBMgr_MtkFileTransBase::RefuseUnfitLayout(SourcePlace caller) {
    if (!MtkSpareCodes::Fits(PageShape()))
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Page size not supported by the MTK spare layout");
    if (!m_bFileSystem) return;
    if (u64(m_FS_Start) + u64(m_region_num) * kRegionBlocks > m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "FS area exceeds device size.");
    // More data blocks than the regions hold would make the bad-block limit
    // negative. With them bounded, the pattern blocks and the placement
    // table block lie inside the area.
    if (u64(m_logical_blk_num) > u64(m_region_num) * kRegionDataBlocks)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "FS data blocks exceed the FS regions.");
    const u64 tableEnd = (u64(m_FS_Start) + m_logical_blk_num + m_region_num) * m_pages_per_blk * m_page_bytes +
                         4 * u64(m_logical_blk_num);
    if (tableEnd > 0xFFFFFFFFu) ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "FS placement table beyond the image.");
}

void BBMgr_MtkFileTransBase::AllocateBuffers(SourcePlace caller) {
    constexpr const char* kMessage = "Out of memory for the MTK block maps";
    const bool regions = m_bFileSystem && m_region_num;
    m_dwBlockMap.Allocate(*m_api_p, m_dev_blocks, caller, kMessage);
    m_PageBuf.Allocate(*m_api_p, m_page_bytes, caller, kMessage);
    if (regions) m_BadBlksInRegion.Allocate(*m_api_p, m_region_num, caller, kMessage);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_dwBlockMap[s], 0xFF, m_dev_blocks * 4);
        std::memset(m_PageBuf[s], 0xFF, m_page_bytes);
        if (regions) std::memset(m_BadBlksInRegion[s], 0x00, m_region_num * 4);
    }
}

u32 BBMgr_MtkFileTransBase::CodeAreaEnd() const {
    if (m_Codepart_num == 0) return 0;
    const u32 last = m_Codepart_num - 1;
    const u64 end = u64(m_dwPartitionStartBlock[last]) + m_dwPartitionSize[last];
    return end < m_FS_Start ? u32(end) : m_FS_Start;
}

void BBMgr_MtkFileTransBase::SelectProgramBlocks() {
    for (u32 j = 0; j < m_Codepart_num; ++j)
        if (m_dwPartitionStartBlock[j] < m_dev_blocks) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_dwPartitionStartBlock[j], 1);
    if (!m_bFileSystem) return;
    const u32 patterns = m_FS_Start + m_logical_blk_num;
    for (u32 k = 0; k < m_region_num; ++k) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, patterns + k, 1);
    for (u32 b = CodeAreaEnd(); b < m_FS_Start; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 b = patterns + m_region_num; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
}

// ---------------------------------------------------------------- maps

void BBMgr_MtkFileTransBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks) {
        SourcePlace at = SchemePlace();
        ErrorRaise(ERR_SCHEME, at.line, at.file, nullptr);
    }
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32 block = MapEntry(s, logical);
        if (block == kNoBlock) {
            dbgprintf("unused %d blk in %d has called\n", int(logical), s);
            block = m_dev_blocks - 1;
        }
        physical[s] = block;
    }
}

u32 BBMgr_MtkFileTransBase::NumBlocksProgGet() {
    return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

u32 BBMgr_MtkFileTransBase::MapEntry(int socket, u64 block) const {
    if (!m_dwBlockMap[socket] || block >= m_dev_blocks) return kNoBlock;
    return m_dwBlockMap[socket][block];
}

bool BBMgr_MtkFileTransBase::FailSocket(int socket, const char* line) {
    m_api_p->EventLogPost(line);
    m_failedByLayout |= 1u << socket;
    return !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

bool BBMgr_MtkFileTransBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_failedByLayout = 0;
    bool stop = false;
    if (m_bFileSystem && m_region_num) {
        const u32 limit = m_region_num * kRegionDataBlocks - m_logical_blk_num;
        const u32 areaEnd = m_FS_Start + m_region_num * kRegionBlocks - 1;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            const u32 found = ListedInRange(s, m_FS_Start, areaEnd);
            if (found <= limit) continue;
            char line[128];
            std::snprintf(line, sizeof line, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                          int(found), int(SocketNumChange(s + 1)), int(limit));
            if (FailSocket(s, line)) stop = true;
        }
    }
    if (stop) return true;
    return MapBlocks();
}

void BBMgr_MtkFileTransBase::MapCounted(int socket, u32 first, u32 end) {
    for (u32 b = first; b < end; ++b) m_dwBlockMap[socket][b] = SkipBlock(socket, b, 0);
}

bool BBMgr_MtkFileTransBase::FailCodeAreaOverrun(int socket) {
    if (m_failedByLayout & (1u << socket)) return false;
    const u32 end = m_bFileSystem ? CodeAreaEnd() : (m_FS_Start < NumBlocksProgGet() ? m_FS_Start : NumBlocksProgGet());
    for (u32 b = 0; b < end; ++b) {
        const u32 block = m_dwBlockMap[socket][b];
        // Only a code block this job programs would overwrite the area.
        if (block == kNoBlock || block < m_FS_Start || !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Not enough good blocks for the code area on DUT%d",
                      int(SocketNumChange(socket + 1)));
        return FailSocket(socket, line);
    }
    return false;
}

u32 BBMgr_MtkFileTransBase::ReadPlacementValue(u32 dataBlock, SourcePlace caller) {
    const u64 tableBlock = u64(m_FS_Start) + m_logical_blk_num + m_region_num;
    const u32 offset = u32(tableBlock * m_pages_per_blk * m_page_bytes + 4 * u64(dataBlock));
    u8 bytes[4] = {};
    u8* at = bytes;
    if (m_api_p->ImageDataRead(offset, &at, 4) < 4 || !at)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Image too short for the FS placement table.");
    return ByteOrder::GetLe32(at);
}

bool BBMgr_MtkFileTransBase::FindPatternBlocks(int socket, u32* patternBlock) {
    for (u32 k = 0; k < m_region_num; ++k) {
        const u32 start = m_FS_Start + k * kRegionBlocks;
        m_BadBlksInRegion[socket][k] = ListedInRange(socket, start, start + kRegionBlocks - 1);
        if (TracesLayout())
            dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", socket, int(k), int(m_BadBlksInRegion[socket][k]));
        u32 block = start;
        while (block < start + kRegionBlocks && !IsGood(socket, block)) ++block;
        if (block == start + kRegionBlocks) return false;
        patternBlock[k] = block;
    }
    return true;
}

bool BBMgr_MtkFileTransBase::MapFileSystemArea(int socket, SourcePlace caller) {
    // A socket failed for its bad blocks here cannot hold the area's blocks.
    if (!m_bFileSystem || !m_region_num || (m_failedByLayout & (1u << socket))) return false;
    u32* map = m_dwBlockMap[socket];
    const u32 patterns = m_FS_Start + m_logical_blk_num;
    // The pattern blocks sit in the map at their image blocks.
    if (!FindPatternBlocks(socket, map + patterns)) {
        char line[96];
        std::snprintf(line, sizeof line, "No good block for an FS region pattern on DUT%d",
                      int(SocketNumChange(socket + 1)));
        return FailSocket(socket, line);
    }
    for (u32 k = 0; k < m_region_num && TracesLayout(); ++k)
        dbgprintf("Make Pattern blk %d ==> %d\n", int(patterns + k), int(map[patterns + k]));

    bool started = false;
    u32 region = 0, next = 0;
    for (u32 j = 0; j < m_logical_blk_num; ++j) {
        const u32 value = ReadPlacementValue(j, caller);
        // The region whose running capacity first exceeds the value.
        u32 q = 0;
        s64 offset = 0;
        for (u32 m = 0; m < m_region_num; ++m) {
            offset += s64(kRegionDataBlocks) - s64(m_BadBlksInRegion[socket][m]);
            if (offset <= s64(value)) ++q;
        }
        // The regions' room depends on the socket's bad blocks: a value that
        // this socket's regions cannot hold fails this socket alone.
        char line[112];
        if (q >= m_region_num) {
            std::snprintf(line, sizeof line, "FS placement value %u of block %u is beyond the FS regions on DUT%d \n",
                          unsigned(value), unsigned(m_FS_Start + j), int(SocketNumChange(socket + 1)));
            return FailSocket(socket, line);
        }
        if (started && q < region) {
            std::snprintf(line, sizeof line, "FS placement values decrease at block %u on DUT%d \n",
                          unsigned(m_FS_Start + j), int(SocketNumChange(socket + 1)));
            return FailSocket(socket, line);
        }
        if (!started || q > region) {
            started = true;
            region = q;
            next = map[patterns + q] + 1;
        }
        const u32 regionEnd = m_FS_Start + (region + 1) * kRegionBlocks;
        while (next < regionEnd && !IsGood(socket, next)) ++next;
        if (next >= regionEnd) {
            char line[112];
            std::snprintf(line, sizeof line, "FS placement values overfill region %u at block %u on DUT%d \n",
                          unsigned(region), unsigned(m_FS_Start + j), int(SocketNumChange(socket + 1)));
            return FailSocket(socket, line);
        }
        map[m_FS_Start + j] = next++;
    }
    return false;
}

// ---------------------------------------------------------------- pages

void BBMgr_MtkFileTransBase::CopyImagePage(const u8* image) {
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memcpy(m_PageBuf[s], image, m_page_bytes);
}

void BBMgr_MtkFileTransBase::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                         ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const u8* image = data[0];
    const u32 patterns = m_FS_Start + m_logical_blk_num;
    bool built = false;
    if (block == 0 && page == 0) {
        BuildBootHeaderPage(image);
        built = true;
    } else if (block < m_FS_Start) {
        built = BuildCodeAreaPage(block, page, image);
    } else if (m_bFileSystem && page == 0 && block >= patterns && block - patterns < m_region_num) {
        BuildPatternPage(block - patterns, image);
        built = true;
    }
    if (!built) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_PageBuf[s];
}

void BBMgr_MtkFileTransBase::BuildBootHeaderPage(const u8* image) {
    CopyImagePage(image);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* page = m_PageBuf[s];
        for (u32 copy = 0; copy < 8; ++copy) {
            u8* record = page + 50 + 14 * copy;
            for (u32 n = 1; n <= 6; ++n)
                ByteOrder::PutLe16(record + 2 * (n - 1), n < m_dwPartitionSize[0] ? u16(MapEntry(s, n)) : 0);
        }
        SetSpare(page, false, 0);
    }
}

void BBMgr_MtkFileTransBase::BuildPatternPage(u32 region, const u8* image) {
    CopyImagePage(image);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* page = m_PageBuf[s];
        const u32 bad = m_BadBlksInRegion[s] ? m_BadBlksInRegion[s][region] : 0;
        const u32 value = bad + 12;
        if (TracesLayout())
            dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", s, int(region), int(bad), int(value));
        ByteOrder::PutLe32(page + 64, value);
        ByteOrder::PutLe32(page + 320, value);
        SetSpare(page, true, value);
    }
}

void BBMgr_MtkFileTransBase::PutListRecords(int socket, u32 firstPartition) {
    u8* page = m_PageBuf[socket];
    for (u32 k = 0; k < 10; ++k) {
        const u32 i = firstPartition + k;
        u8* record = page + 8 + 8 * k;
        ByteOrder::PutLe32(record, i < m_Codepart_num ? MapEntry(socket, m_dwPartitionStartBlock[i]) : 0);
        if (const char* marker = ListMarker(int(i))) std::memcpy(record + 4, marker, 4);
    }
}

bool BBMgr_MtkFileTransBase::BuildBlockTablePage(u32 block, u32 page, const u8* image, bool firstDecides) {
    const u32 perPage = m_page_size / 4;
    for (u32 j = 0; j < m_Codepart_num; ++j) {
        if (m_dwPartitionStartBlock[j] != block || TableFlag(int(j)) != 1 || m_dwPartitionCodeFlag[j] != 1) continue;
        const u64 first = u64(page) * perPage;
        const u32 size = m_dwPartitionSize[j];
        if (first > size) {
            if (firstDecides) return false;
            continue;
        }
        const u64 end = first + perPage < size ? first + perPage : size;
        CopyImagePage(image);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            u8* out = m_PageBuf[s];
            for (u64 t = first; t < end; ++t)
                ByteOrder::PutLe32(out + 4 * (t - first), MapEntry(s, u64(block) + 1 + t));
            SetSpare(out, false, 0);
        }
        return true;
    }
    return false;
}
