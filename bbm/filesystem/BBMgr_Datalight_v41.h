// Scheme "Datalight FlashFX Pro 4.1": the FlashFX Pro 3.0 layout with the
// spare area a 4.1 target expects on the header page: a block status byte
// and two copies of a three-byte Hamming code per 512-byte sector (as many
// sectors as the distance between the copies leaves room for), or the
// status byte alone when the target's controller codes the header itself.
//
// Built stand-alone or by a composite scheme over the blocks above a boot
// area; every block number counts from block 0 of its construction geometry.
#pragma once

#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
    BB_SCHEME_CLASS(BBMgrDatalight_v41, BBMgrDatalight_v3)

    BBMgrDatalight_v41(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgrDatalight_v41() override;

    // The base layout, then the spare-area settings (out-of-range offsets
    // are ignored; the event log shows the values in force).
    void Initialize() override;
    // Header page 0 gets its status byte and codes, in place, on every call.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    u16 m_ECC1StoreFrom = 12;
    u16 m_ECC2StoreFrom = 8;
    u16 m_BlockStatusPos = 0;
    u8 m_HardwareECC = 0;
    u8 m_HeaderECC = 1;

private:
    void AddHeaderSpare(u8* page);
    void WriteSectorCodes(u8* page);
};
