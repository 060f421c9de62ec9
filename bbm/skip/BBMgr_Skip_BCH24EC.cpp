#include "BBMgr_Skip_BCH24EC.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_BCH24EC, "Skip BCH24-EC", 251, BBMgr_Skip_BCH24EC)

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
