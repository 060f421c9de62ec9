#include "BBMgr_MTK.h"

#include "ByteOrder.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_MTK, "MTK File Trans format", 99, BBMgr_MTK)

const char* const BBMgr_MTK::kMFlagNames[kPartitions] = {
    "MTK Partition 1 MFlag",  "MTK Partition 2 MFlag",  "MTK Partition 3 MFlag",  "MTK Partition 4 MFlag",
    "MTK Partition 5 MFlag",  "MTK Partition 6 MFlag",  "MTK Partition 7 MFlag",  "MTK Partition 8 MFlag",
    "MTK Partition 9 MFlag",  "MTK Partition 10 MFlag", "MTK Partition 11 MFlag", "MTK Partition 12 MFlag",
    "MTK Partition 13 MFlag", "MTK Partition 14 MFlag", "MTK Partition 15 MFlag", "MTK Partition 16 MFlag",
};

BBMgr_MTK::BBMgr_MTK(const BB_SCHEME_PARAMS& params, u32 markOffset) : BBMgr_MtkFileTransBase(params, markOffset) {
    dbgprintf("BBMgr_MTK: ctor\n");
}

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }

SourcePlace BBMgr_MTK::SchemePlace() const { return BB_HERE; }

void BBMgr_MTK::Initialize() {
    BadBlockMgr::Initialize();
    const char* const* flagNames[] = {kMFlagNames};
    u32* const flags[] = {m_dwPartitionMFlag};
    ReadPartitionSettings(flagNames, flags, 1, BB_HERE);
    ChooseFileSystemArea(m_dwPartitionMFlag);
    RefuseUnfitLayout(BB_HERE);
    AllocateBuffers(BB_HERE);
    SelectProgramBlocks();
    // Committed with or without a file-system area.
    m_api_p->CommitBlockFlags();
}

bool BBMgr_MTK::MapBlocks() {
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kNoBlock;
        MapCounted(s, 0, m_FS_Start);
        if (FailCodeAreaOverrun(s)) stop = true;
        if (MapFileSystemArea(s, BB_HERE)) stop = true;
    }
    return stop;
}

const char* BBMgr_MTK::ListMarker(int partition) const {
    return m_dwPartitionMFlag[partition] == 1 ? "ENFB" : nullptr;
}

bool BBMgr_MTK::BuildCodeAreaPage(u32 block, u32 page, const u8* image) {
    if (block == m_dwPartitionStartBlock[1] && page == m_pages_per_blk - 1) {
        CopyImagePage(image);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            PutListRecords(s, 1);
            ByteOrder::PutLe16(m_PageBuf[s] + 88, u16(m_Codepart_num - 1));
            SetSpare(m_PageBuf[s], false, 0);
        }
        return true;
    }
    return BuildBlockTablePage(block, page, image, true);
}

void BBMgr_MTK::SetSpare(u8* page, bool pattern, u32 value) {
    MtkSpareCodes::SetSpareAreaValues(PageShape(), page, page + m_main_bytes, pattern, value);
}
