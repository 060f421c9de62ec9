// Device records for engine tests of paths this device does not take: a
// copy of this device's records, smaller or changed, with an optional
// one-time-programmable area and die table. The engine is built on it with
// the creation form that takes both; the record must outlive the engine.
#pragma once

#include <vector>

#include "DevRecords.h"
#include "StdNandParams.h"
#include "stdnand.h"

namespace operationstest {

class TestRecord {
public:
    // This device's records with `blocks` blocks (sectors one per block).
    explicit TestRecord(u32 blocks);

    // One OTP sector after the block sectors: `bytes` long in the image, at
    // block/page/column of the area. Answers its sector index.
    u32 AddOtpSector(u32 bytes, u32 block, u32 page, u32 column);
    // Entry commands, flags and confirm commands of the OTP area.
    void SetOtpCommands(const std::vector<u8>& entry, u8 flags, u8 readConfirm, u8 programConfirm);
    void AddDie(u32 dieId, u32 pinCe, u32 firstBlock, u32 lastBlock);

    // The image's byte offset of a sector's first byte.
    u32 SectorStart(u32 sector) const { return m_sectors[sector].m_Start; }
    u32 SectorBytes(u32 sector) const { return m_sectors[sector].m_End - m_sectors[sector].m_Start + 1; }
    u32 Sectors() const { return u32(m_sectors.size()); }

    DEVPARMS parms;
    StdNandParamsPins params;

    StdNand* Create();

private:
    std::vector<DEVSECTORS> m_sectors;
    std::vector<NAND_OTP_Sector> m_otpSectors;
    NAND_OTP_Info m_otp{};
    bool m_hasOtp = false;
    std::vector<NandDieInfo> m_dies;
};

}  // namespace operationstest
