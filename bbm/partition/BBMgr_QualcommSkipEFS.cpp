#include "BBMgr_QualcommSkipEFS.h"

#include "ose.h"

BB_SCHEME(BBMgr_QualcommSkipEFS, "Qualcomm MSM EFS Skip", 43, BBMgr_QualcommSkipEFS)

namespace {

bool RefusedSocket(BBMgr_EFSBase& scheme, int s, char* line, u32 lineBytes) {
    return scheme.TooManyBadBlocks(s, line, lineBytes) || scheme.PaddingExceeded(s, line, lineBytes);
}

}  // namespace

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

void BBMgr_QualcommSkipEFS::Initialize() { InitializeEFS(BB_HERE); }

bool BBMgr_QualcommSkipEFS::BadBlocksReadNotify() { return CheckSocketsAndMap(RefusedSocket); }

// The middle blocks follow the code partition below the device FS start;
// one that reaches it is left unmapped and out of the erase.
void BBMgr_QualcommSkipEFS::MapSocket(int s) {
    ClearMap(s);
    u32 k = 0;
    u32 device = MapCodePartition(s, k);
    for (u32 logical = m_CodePartSize; logical < m_ImageFSStart; ++logical) {
        device = PassListedRun(s, k, device, m_DeviceFSStart);
        if (device >= m_DeviceFSStart) {
            m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, logical, 0);
            continue;
        }
        m_BlockMap[s][logical] = device++;
    }
    MapFileSystem(s, k);
}
