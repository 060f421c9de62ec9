#include "BBMgr_MODE4.h"

#include "ose.h"

BB_SCHEME(BBMgr_MODE4, "Techsonic Mode4 style", 53, BBMgr_MODE4)

BBMgr_MODE4::BBMgr_MODE4(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipTableBlockBase(params, markOffset, TableFormat{"NAND128MMODE4", 1}) {}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

const char* BBMgr_MODE4::ErrorFile() const { return kFile; }
