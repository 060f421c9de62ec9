#include "BBMgr_QualcommEFS.h"

#include <cstdio>

#include "PartitionMap.h"
#include "ose.h"

BB_SCHEME(BBMgr_QualcommEFS, "Qualcomm MSM6100 EFS style", 9, BBMgr_QualcommEFS)

namespace {

bool RefusedSocket(BBMgr_EFSBase& scheme, int s, char* line, u32 lineBytes) {
    if (scheme.TooManyBadBlocks(s, line, lineBytes)) return true;
    if (PartitionMap::Listed(scheme, s, scheme.m_DeviceFSStart)) {
        std::snprintf(line, lineBytes, "Device FS Start block is bad on DUT %d.",
                      int(BadBlockMgr::SocketNumChange(u32(s) + 1)));
        return true;
    }
    return scheme.PaddingExceeded(s, line, lineBytes);
}

}  // namespace

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

void BBMgr_QualcommEFS::Initialize() { InitializeEFS(BB_HERE); }

bool BBMgr_QualcommEFS::BadBlocksReadNotify() { return CheckSocketsAndMap(RefusedSocket); }

void BBMgr_QualcommEFS::MapSocket(int s) {
    ClearMap(s);
    u32 k = 0;
    MapCodePartition(s, k);
    MapFileSystem(s, k);
}
