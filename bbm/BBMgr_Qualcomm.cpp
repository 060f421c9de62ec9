#include "BBMgr_Qualcomm.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Qualcomm, "Qualcomm MSM6100 style", 6, BBMgr_Qualcomm)

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
