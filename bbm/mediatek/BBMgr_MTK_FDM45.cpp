#include "BBMgr_MTK_FDM45.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "MtkSpacePage.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_MTK_FDM45, "MTK NAND FDM 4.5", 157, BBMgr_MTK_FDM45)

namespace {
const char kListHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";  // written without its terminator
}  // namespace

const char* const BBMgr_MTK_FDM45::kMRFlagNames[kPartitions] = {
    "MTK Partition 1 MRFlag",  "MTK Partition 2 MRFlag",  "MTK Partition 3 MRFlag",  "MTK Partition 4 MRFlag",
    "MTK Partition 5 MRFlag",  "MTK Partition 6 MRFlag",  "MTK Partition 7 MRFlag",  "MTK Partition 8 MRFlag",
    "MTK Partition 9 MRFlag",  "MTK Partition 10 MRFlag", "MTK Partition 11 MRFlag", "MTK Partition 12 MRFlag",
    "MTK Partition 13 MRFlag", "MTK Partition 14 MRFlag", "MTK Partition 15 MRFlag", "MTK Partition 16 MRFlag",
};
const char* const BBMgr_MTK_FDM45::kMaxBlocksNames[kPartitions] = {
    "MTK Partition 1 Max blocks",  "MTK Partition 2 Max blocks",  "MTK Partition 3 Max blocks",
    "MTK Partition 4 Max blocks",  "MTK Partition 5 Max blocks",  "MTK Partition 6 Max blocks",
    "MTK Partition 7 Max blocks",  "MTK Partition 8 Max blocks",  "MTK Partition 9 Max blocks",
    "MTK Partition 10 Max blocks", "MTK Partition 11 Max blocks", "MTK Partition 12 Max blocks",
    "MTK Partition 13 Max blocks", "MTK Partition 14 Max blocks", "MTK Partition 15 Max blocks",
    "MTK Partition 16 Max blocks",
};

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_MtkFileTransBase(params, markOffset) {
    dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

SourcePlace BBMgr_MTK_FDM45::SchemePlace() const { return BB_HERE; }

void BBMgr_MTK_FDM45::Initialize() {
    BadBlockMgr::Initialize();
    const char* const* flagNames[] = {kMRFlagNames, kMaxBlocksNames};
    u32* const flags[] = {m_dwPartitionMRFlag, m_dwPartitionMaxblocks};
    ReadPartitionSettings(flagNames, flags, 2, BB_HERE);
    SFValueGetPrivate("Version", &m_Version, __LINE__, kFile);
    SFValueGetPrivate("Feature set", &m_Feature, __LINE__, kFile);
    ChooseFileSystemArea(m_dwPartitionMaxblocks);
    RefuseUnfitLayout(BB_HERE);
    if (BudgetArrangement()) RefuseUnplaceablePartitions();
    AllocateBuffers(BB_HERE);
    SelectProgramBlocks();
    if (BudgetArrangement()) DeselectUnmappedCodeBlocks();
    m_api_p->CommitBlockFlags();
}

// ---------------------------------------------------------------- budget arrangement

void BBMgr_MTK_FDM45::BudgetRange(u32& a, u32& b) const {
    b = 2;
    while (b < kPartitions && m_dwPartitionCodeFlag[b] == 1) ++b;
    a = 2;
    while (a < b && m_dwPartitionMaxblocks[a] == 0) ++a;
}

u32 BBMgr_MTK_FDM45::CountedEnd() const {
    u32 a, b;
    BudgetRange(a, b);
    return a < b ? m_dwPartitionStartBlock[a] : m_FS_Start;
}

void BBMgr_MTK_FDM45::RefuseUnplaceablePartitions() {
    // The placed partitions and the one before them must lie in the code
    // area in ascending order: their blocks index the maps, and a placement
    // starts from the previous partition's blocks.
    u32 a, b;
    BudgetRange(a, b);
    if (a == b) return;
    for (u32 k = a - 1; k < b; ++k) {
        const u64 start = m_dwPartitionStartBlock[k], size = m_dwPartitionSize[k];
        const bool outside = start == kUnusedPartition || size == 0 || start + size > m_FS_Start;
        const bool overlaps = k >= a && u64(m_dwPartitionStartBlock[k - 1]) + m_dwPartitionSize[k - 1] > start;
        if (outside || overlaps)
            ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "MTK Partition %u Start/Size do not fit the code area.", unsigned(k + 1));
    }
}

void BBMgr_MTK_FDM45::DeselectUnmappedCodeBlocks() {
    u32 a, b;
    BudgetRange(a, b);
    u32 block = CountedEnd();
    for (u32 k = a; k < b; ++k) {
        for (; block < m_dwPartitionStartBlock[k]; ++block) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 0);
        block = m_dwPartitionStartBlock[k] + m_dwPartitionSize[k];
    }
    for (; block < m_FS_Start; ++block) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 0);
}

bool BBMgr_MTK_FDM45::PlaceBudgetPartitions(int socket) {
    u32 a, b;
    BudgetRange(a, b);
    u32* map = m_dwBlockMap[socket];
    const u32 counted = CountedEnd();
    s64 highest = counted ? s64(map[counted - 1]) : -1;
    for (u32 k = a; k < b; ++k) {
        const u32 prev = k - 1, budget = m_dwPartitionMaxblocks[prev];
        const u32 anchor = budget ? MapEntry(socket, m_dwPartitionStartBlock[prev])
                                  : MapEntry(socket, u64(m_dwPartitionStartBlock[prev]) + m_dwPartitionSize[prev] - 1);
        if (anchor == kNoBlock) return false;
        u64 next = budget ? u64(anchor) + budget : u64(anchor) + 1;
        // A partition that needed more blocks than its budget would share
        // blocks with the next one.
        if (s64(next) <= highest) return false;
        for (u32 t = 0; t < m_dwPartitionSize[k]; ++t) {
            while (next < m_FS_Start && !IsGood(socket, u32(next))) ++next;
            if (next >= m_FS_Start) return false;
            map[m_dwPartitionStartBlock[k] + t] = u32(next++);
        }
        highest = s64(next) - 1;
    }
    return true;
}

bool BBMgr_MTK_FDM45::MapBlocks() {
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kNoBlock;
        if (!BudgetArrangement()) {
            MapCounted(s, 0, m_FS_Start);
        } else {
            MapCounted(s, 0, CountedEnd());
            if (!PlaceBudgetPartitions(s)) {
                char line[96];
                std::snprintf(line, sizeof line, "Not enough good blocks for the code area on DUT%d",
                              int(SocketNumChange(s + 1)));
                if (FailSocket(s, line)) stop = true;
            }
        }
        if (FailCodeAreaOverrun(s)) stop = true;
        if (MapFileSystemArea(s, BB_HERE)) stop = true;
    }
    return stop;
}

// ---------------------------------------------------------------- pages

const char* BBMgr_MTK_FDM45::ListMarker(int partition) const {
    switch (m_dwPartitionMRFlag[partition]) {
        case 1: return "ENFB";
        case 2: return "RESB";
        default: return nullptr;
    }
}

void BBMgr_MTK_FDM45::SetSpare(u8* page, bool pattern, u32 value) {
    if (m_Version == 2)
        MtkSpareCodes::SetSpareAreaValues_Ver2(PageShape(), page, page + m_main_bytes, pattern);
    else
        MtkSpareCodes::SetSpareAreaValues(PageShape(), page, page + m_main_bytes, pattern, value);
}

bool BBMgr_MTK_FDM45::BuildCodeAreaPage(u32 block, u32 page, const u8* image) {
    const bool listBlock = block == m_dwPartitionStartBlock[1];
    if (!BudgetArrangement() && listBlock && page == m_pages_per_blk - 1) {
        CopyImagePage(image);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            PutListRecords(s, 1);
            ByteOrder::PutLe32(m_PageBuf[s] + 88, m_Codepart_num - 1);
            SetSpare(m_PageBuf[s], false, 0);
        }
        return true;
    }
    if (BudgetArrangement() && listBlock && page <= 2) {
        CopyImagePage(image);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (page == 0) {
                // The header page keeps the image's spare area.
                std::memcpy(m_PageBuf[s], kListHeader, sizeof kListHeader - 1);
                continue;
            }
            if (page == 1) {
                BuildSpacePage(s);
            } else {
                PutListRecords(s, 2);
                ByteOrder::PutLe32(m_PageBuf[s] + 88, m_Codepart_num - 2);
            }
            SetSpare(m_PageBuf[s], false, 0);
        }
        return true;
    }
    return BuildBlockTablePage(block, page, image, false);
}

void BBMgr_MTK_FDM45::BuildSpacePage(int socket) {
    u8* page = m_PageBuf[socket];
    ByteOrder::PutLe32(page + 4, m_Codepart_num - 2);
    for (u32 k = 2; k < u32(kPartitions); ++k) {
        u8* entry = MtkSpacePage::EntryAt(page, k - 2);
        std::memset(entry, 0, 12);
        if (k >= m_Codepart_num) continue;
        MtkSpacePage::PutEntry(entry, MapEntry(socket, m_dwPartitionStartBlock[k]),
                               MapEntry(socket, u64(m_dwPartitionStartBlock[k]) + m_dwPartitionSize[k] - 1),
                               m_dwPartitionMaxblocks[k]);
    }
    std::memset(page + MtkSpacePage::kRecordAt, 0xFF, 16);
    MtkSpacePage::Seal(page);
}
