// Scheme "Qualcomm MSM6100 EFS style": the code partition from device block
// 0, the file system at "EFS: Device Start block"; the image blocks between
// the two are not written. A socket is refused when its device FS start
// block is bad or its bad blocks do not fit in the padding.
#pragma once

#include "BBMgr_EFSBase.h"
#include "SchemeRegistration.h"

class BBMgr_QualcommEFS : public BBMgr_EFSBase {
    BB_SCHEME_CLASS(BBMgr_QualcommEFS, BBMgr_EFSBase)

    ~BBMgr_QualcommEFS() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;

protected:
    // Code partition and file system; the blocks between them unmapped.
    void MapSocket(int s) override;
};
