// Scheme "BBM ICERA 4bit ECC": the header-copy layout (BBMgr_ICERABase) with
// an 8-byte BCH code correcting 4 bit errors per fragment (the last fragment
// covers 520 bytes, so its own slot stays outside it), and one more header
// field: the device block of boot code copy 3's last block.
#pragma once

#include "BBMgr_ICERABase.h"
#include "SchemeRegistration.h"

class BBMgr_ICERA_4bitECC : public BBMgr_ICERABase {
    BB_SCHEME_CLASS(BBMgr_ICERA_4bitECC, BBMgr_ICERABase)

    ~BBMgr_ICERA_4bitECC() override;

    static constexpr u32 kLastFragmentBytes = 520;

    // Fills every code slot of a page in place; answers 0.
    int Calculate4bitECC(u8* page);
    // The 52 parity bits of `length` bytes: bits 0-31 in parity[0], 32-51 in
    // parity[1]. Reads whole 32-bit words: below 8139 message bits every
    // word the length reaches (up to 3 bytes past it), else the first 8139
    // bits.
    static void CalculateParity(const u8* bytes, u32 length, u32 parity[2]);

protected:
    const char* ClassName() const override { return "BBMgr_ICERA_4bitECC"; }
    u32 SlotBytes() const override { return 8; }
    void FillCodeSlots(u8* page) override;
    bool CodesMatch(u8* page) override;
    void WriteExtraHeaderFields(int socket, u8* page) override;
};
