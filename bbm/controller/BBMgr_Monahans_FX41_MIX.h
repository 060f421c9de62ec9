// Scheme "Monahans_FX41_MIX": a device whose first blocks belong to a
// Monahans boot ROM and whose other blocks hold a FlashFX Pro 4.1 file
// system. It builds the two registered schemes and forwards to them: the
// Monahans BBM scheme over the whole device (its table page in block 0, its
// reserved area at the top), and the FlashFX 4.1 scheme over the blocks
// between the Monahans area and that reserved area, seen as a device of
// their own.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_Monahans_FX41_MIX, BadBlockMgr)
    ~BBMgr_Monahans_FX41_MIX() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    int ReportBadBlock(u16 socketMask, u32 block) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;

    // Builds the registered scheme `id` with `params` (errors 553 when it
    // is not registered or cannot be built).
    BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id);

    BadBlockMgr* m_monahans_bbm = nullptr;
    BadBlockMgr* m_fx41_bbm = nullptr;
    u32 m_monahans_blks = 6;
    u32 m_reserved_blks = 5;

private:
    BB_SCHEME_PARAMS OwnParams() const;
    void ReadAreas();
    // First composite block of the FlashFX header pair.
    u32 FirstHeaderBlock() { return m_fx41_bbm->NumBlocksProgGet() + m_monahans_blks - 2; }
    bool InFlashFxArea(u32 block) const {
        return block >= m_monahans_blks && block < m_dev_blocks - m_reserved_blks;
    }
};
