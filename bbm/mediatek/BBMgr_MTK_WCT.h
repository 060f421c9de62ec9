// Scheme "MTK WCT/SE2/CS5 Style": the WCT layout of MediaTek targets. Code
// partitions placed from the first partition's start, a file-system area in
// 256-block regions or in regions the image describes, and per socket the
// control pages, block tables and extended header that name where blocks
// went. A U-Image may only be the last code image.
#pragma once

#include "BBMgr_MtkWctBase.h"
#include "SchemeRegistration.h"

class BBMgr_MTK_WCT : public BBMgr_MtkWctBase {
    BB_SCHEME_CLASS(BBMgr_MTK_WCT, BBMgr_MtkWctBase)

    BBMgr_MTK_WCT(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK_WCT() override;

protected:
    SourcePlace SchemePlace() const override;
    bool ModeOneWithoutFileSystem() const override { return false; }
    bool CommitsEachRun() const override { return true; }
    void CheckCodeImages() override;
};
