// Scheme "Qualcomm MSM EFS Skip": the EFS layout with the image blocks
// between the code partition and the file system placed right after the
// code partition; those that would reach the device FS start are neither
// mapped nor erased. The FS start block is not tested.
#pragma once

#include "BBMgr_EFSBase.h"
#include "SchemeRegistration.h"

class BBMgr_QualcommSkipEFS : public BBMgr_EFSBase {
    BB_SCHEME_CLASS(BBMgr_QualcommSkipEFS, BBMgr_EFSBase)

    ~BBMgr_QualcommSkipEFS() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;

protected:
    void MapSocket(int s) override;
};
