#include "BBMgr_EFSBase.h"

#include <algorithm>
#include <cstdio>

BBMgr_EFSBase::BBMgr_EFSBase(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_Qualcomm(params, markOffset),
      m_ImageFSStart(1023),
      m_DeviceFSStart(1023),
      m_FSPadding(0),
      m_CodePartSize(900),
      m_ImageFSStartName("EFS: Image Start block"),
      m_DeviceFSStartName("EFS: Device Start block"),
      m_CodePartSizeName("EFS: Boot/Code Partition Size") {}

BBMgr_EFSBase::~BBMgr_EFSBase() = default;

void BBMgr_EFSBase::InitializeEFS(SourcePlace caller) {
    BadBlockMgr::Initialize();
    m_api_p->SpecialFeatureGet(m_DeviceFSStartName, &m_DeviceFSStart);
    m_api_p->SpecialFeatureGet(m_ImageFSStartName, &m_ImageFSStart);
    m_api_p->SpecialFeatureGet(m_CodePartSizeName, &m_CodePartSize);
    if (m_ImageFSStart > m_DeviceFSStart)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Device FS start is less than the Image FS start.");
    // The padding below must not wrap, and every block the maps index must
    // exist.
    if (m_CodePartSize > m_DeviceFSStart)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Boot/Code Partition Size exceeds the Device FS start.");
    if (m_DeviceFSStart > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Device FS start exceeds device size.");
    // Even without a bad block, the file-system blocks this job programs
    // would run past the device end.
    const u32 programmedFS = SelectedFileSystemEnd() - FirstFSBlock();
    if (programmedFS != 0 && u64(m_DeviceFSStart) + programmedFS > m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "The file system does not fit between the Device FS start and the device end.");
    m_FSPadding = m_DeviceFSStart - m_CodePartSize;
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, caller, "Out of memory for the EFS block maps");
    for (u32 b = m_CodePartSize; b < m_ImageFSStart; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
}

// One past the last file-system logical block the host selects (below the
// blocks the scheme programs); the first file-system block when it selects
// none.
u32 BBMgr_EFSBase::SelectedFileSystemEnd() {
    const u32 programmed = std::min(NumBlocksProgGet(), m_dev_blocks);
    for (u32 end = programmed; end > FirstFSBlock(); --end)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, end - 1)) return end;
    return FirstFSBlock();
}

void BBMgr_EFSBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32* map = m_BlockMap[s];
        u32 device = (map && logical < m_dev_blocks) ? map[logical] : kNoBlock;
        if (device == kNoBlock && map && m_ImageFSStart > 0 && m_ImageFSStart - 1 < m_dev_blocks)
            device = map[m_ImageFSStart - 1];
        physical[s] = device;
    }
}

u32 BBMgr_EFSBase::ListedAtOrBelow(int s, u32 block) const { return ListedInRange(s, 0, block); }

// A socket on which a file-system block this job programs, past the bad
// blocks, would lie beyond the device end cannot be served.
bool BBMgr_EFSBase::FileSystemFits(int s) {
    const u32 end = SelectedFileSystemEnd();
    for (u32 logical = FirstFSBlock(); logical < end; ++logical)
        if (m_BlockMap[s][logical] == kNoBlock && m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) return false;
    return true;
}

bool BBMgr_EFSBase::CheckSocketsAndMap(SocketCheck check) {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        char line[160];
        bool refused = check(*this, s, line, sizeof line);
        if (!refused && m_BlockMap[s]) MapSocket(s);
        if (!refused && m_BlockMap[s] && !FileSystemFits(s)) {
            std::snprintf(line, sizeof line, "The file system does not fit past the bad blocks on DUT%d \n",
                          int(SocketNumChange(u32(s) + 1)));
            refused = true;
        }
        if (!refused) continue;
        m_api_p->EventLogPost(line);
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
    }
    if (!stop)
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (m_BlockMap[s]) MapSocket(s);
    return stop;
}

void BBMgr_EFSBase::ClearMap(int s) {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_BlockMap[s][b] = kNoBlock;
}

u32 BBMgr_EFSBase::PassListedRun(int s, u32& k, u32 device, u32 limit) const {
    const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
    while (k < listed && device < limit && m_bb_table[s][k].blk_num == device) {
        ++device;
        ++k;
    }
    return device;
}

u32 BBMgr_EFSBase::MapCodePartition(int s, u32& k) {
    u32 device = 0;
    for (u32 logical = 0; logical < m_CodePartSize; ++logical) {
        device = PassListedRun(s, k, device);
        m_BlockMap[s][logical] = device++;
    }
    return device;
}

// Each device block is looked for in the rest of the list; a listed one is
// passed over with the run that follows it.
void BBMgr_EFSBase::MapFileSystem(int s, u32 k) {
    const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
    const u32 programmed = NumBlocksProgGet();
    u32 device = m_DeviceFSStart;
    for (u32 logical = FirstFSBlock(); logical < programmed && logical < m_dev_blocks; ++logical) {
        u32 at = k;
        while (at < listed && m_bb_table[s][at].blk_num != device) ++at;
        if (at < listed) {
            k = at;
            device = PassListedRun(s, k, device);
        }
        m_BlockMap[s][logical] = device < m_dev_blocks ? device : kNoBlock;
        ++device;
    }
}

bool BBMgr_EFSBase::TooManyBadBlocks(int s, char* line, u32 lineBytes) const {
    if (m_bb_listed[s] <= m_blk_bad_max) return false;
    std::snprintf(line, lineBytes, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(m_bb_listed[s]),
                  int(SocketNumChange(u32(s) + 1)), int(m_blk_bad_max));
    return true;
}

// The padding there is, not the padding needed, goes into the line.
bool BBMgr_EFSBase::PaddingExceeded(int s, char* line, u32 lineBytes) const {
    if (ListedAtOrBelow(s, m_DeviceFSStart) <= m_FSPadding) return false;
    std::snprintf(line, lineBytes,
                  "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                  "DUT%d \n",
                  int(m_FSPadding), int(SocketNumChange(u32(s) + 1)));
    return true;
}
