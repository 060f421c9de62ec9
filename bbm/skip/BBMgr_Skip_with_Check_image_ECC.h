// Scheme "Skip with Check image ECC": the skip placement with logical block
// 0 fixed to device block 0 on every socket, and erasing through the
// scheme's translation, so only the blocks that hold the image are erased.
// Because that erase does not spare bad blocks, a socket whose block 0 is
// bad fails at power-up rather than have the image's block 0 written into
// it.
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Skip_with_Check_image_ECC, BBMgr_Skip)

    ~BBMgr_Skip_with_Check_image_ECC() override;

    using BBMgr_Skip::BlockNumTranslate;
    // Logical block 0 on device block 0 everywhere; any other block by the
    // skip rule, a bad device block 0 counted as skipped.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    // 1: the engine erases the device blocks the translation gives.
    int NeedBBMStyleErase() override;
};
