// Scheme "Monahans BBM": the remap table page of a boot ROM that takes the
// replacements of bad blocks from a reserved area at the top of the device,
// counted down from the block above the area, optionally protected by the
// six-byte two-stream sector code. The other table schemes of this family
// change only the check bytes of the table page.
#pragma once

#include "MonahansTableScheme.h"

class BBMgr_Monahans : public MonahansTableScheme {
    BB_MONAHANS_SCHEME_CLASS(BBMgr_Monahans, MonahansTableScheme)
    ~BBMgr_Monahans() override;

    void Initialize() override;

    u8 m_force_ff = 0;

protected:
    // Initialize with the trace of `traceName` ("<name>::Initialize () ...")
    // and the errors at the scheme's place.
    void InitializeMonahans(const char* traceName, SourcePlace place);
    // Settings a variant reads right after the base set-up, and after "Spare area".
    virtual void ReadEarlySettings() {}
    virtual void ReadExtraSettings() {}
    // A variant's own page-size check, before any block flag changes.
    virtual void CheckPageLayout(SourcePlace place) { (void)place; }
    void WriteCheckBytes(u8* page) override;
    bool LeavesPageUnprogrammed(u32 page) const override;
    // The six-byte code of every 512-byte piece of the main area.
    void WriteSixByteCodes(u8* page) const;
};
