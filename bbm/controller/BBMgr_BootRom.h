// Scheme "Boot Rom": the remap table page of the boot-ROM family, always
// protected by the boot ROM's 30-byte BCH code, for a boot ROM whose
// reserved block area can lie anywhere on the device and is used from its
// top down or from its start up.
#pragma once

#include "MonahansTableScheme.h"

class BBMgr_BootRom : public MonahansTableScheme {
    BB_MONAHANS_SCHEME_CLASS(BBMgr_BootRom, MonahansTableScheme)
    BBMgr_BootRom(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_BootRom() override;

    void Initialize() override;

    u32 m_rba_start;
    u8 m_rba_downward = 1;

protected:
    bool CountsDown() const override { return m_rba_downward != 0; }
    Area ReplacementArea() const override;
    void OnSocketTurn(int socket) override;
    void OnUnsupportedWordSize() override;
    void WriteCheckBytes(u8* page) override { WriteBootRomCheckBytes(page); }

private:
    void ReadAreaSettings();
};
