#include "BBMgr_Qualcomm6280EFS.h"

#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_Qualcomm6280EFS, "Qualcomm MSM6280 EFS style", 56, BBMgr_Qualcomm6280EFS)

namespace {

bool RefusedSocket(BBMgr_EFSBase& scheme, int s, char* line, u32 lineBytes) {
    const u32 listed = scheme.m_bb_listed[s];
    if (listed > scheme.m_blk_bad_max || listed > scheme.m_FSPadding) {
        std::snprintf(line, lineBytes, "Reserved block array too small, need:%d blocks on DUT%d \n", int(listed),
                      int(BadBlockMgr::SocketNumChange(u32(s) + 1)));
        return true;
    }
    return scheme.PaddingExceeded(s, line, lineBytes);
}

}  // namespace

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

bool BBMgr_Qualcomm6280EFS::BadBlocksReadNotify() { return CheckSocketsAndMap(RefusedSocket); }
