#include "BBMgr_MODE4.h"

#include "ose.h"

BB_SCHEME(BBMgr_MODE4, "Techsonic Mode4 style", 53, BBMgr_MODE4)

BBMgr_MODE4::BBMgr_MODE4(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipTableBlockBase(params, markOffset, TableFormat{"NAND128MMODE4", 1}) {}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

void BBMgr_MODE4::Initialize() { InitializeTable(BB_HERE); }

void BBMgr_MODE4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) {
    TablePageDataGet(block, page, mode, data, window, BB_HERE);
}
