/*
 * Builds a private copy of this device's records for a test to change before an engine is made
 * from it. Sectors lie end to end in the image, the blocks first and OTP sectors after them.
 * Create hands the engine pointers into this object, so sectors, commands and dies are added
 * before that call.
 */
#include "TestRecord.h"

#include <cstring>

#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"

namespace operationstest {

namespace dev = HYN_H27U1G8F2BTR_K219_TSOP48;

TestRecord::TestRecord(u32 blocks) : parms(dev::_parms), params(dev::alg_params) {
    params.m_NumBlocks = blocks;
    params.m_NumImageBlocks = blocks;
    parms.m_NumSectors = blocks;
    for (u32 b = 0; b < blocks; ++b) m_sectors.push_back({b * dev::kBlockBytes, b * dev::kBlockBytes + dev::kBlockBytes - 1});
}

u32 TestRecord::AddOtpSector(u32 bytes, u32 block, u32 page, u32 column) {
    // Sector ends are inclusive, so the next free image byte is one past the last end.
    const u32 start = m_sectors.back().m_End + 1;
    const u32 index = u32(m_sectors.size());
    m_sectors.push_back({start, start + bytes - 1});
    parms.m_NumSectors = u32(m_sectors.size());
    m_otpSectors.push_back({index, block, page, column});
    m_hasOtp = true;
    return index;
}

void TestRecord::SetOtpCommands(const std::vector<u8>& entry, u8 flags, u8 readConfirm, u8 programConfirm) {
    m_otp.m_NumEntryCmds = u8(entry.size());
    std::memcpy(m_otp.m_EntryCmds, entry.data(), entry.size());
    m_otp.m_OTPFlags = flags;
    m_otp.m_OTPReadConfirmCmd = readConfirm;
    m_otp.m_OTPProgConfirmCmd = programConfirm;
}

void TestRecord::AddDie(u32 dieId, u32 pinCe, u32 firstBlock, u32 lastBlock) {
    NandDieInfo die{};
    die.m_DieID = dieId;
    die.m_pinCE = pinCe;
    die.m_FirstBlock = firstBlock;
    die.m_LastBlock = lastBlock;
    m_dies.push_back(die);
}

StdNand* TestRecord::Create() {
    // Counts and addresses are taken only now, because a push_back may move a vector's storage.
    m_otp.m_NumOTPSectors = u32(m_otpSectors.size());
    m_otp.m_Sectors = m_otpSectors.data();
    return StdNand::CreateObj(&parms, dev::_pins.data(), m_sectors.data(), &params, m_hasOtp ? &m_otp : nullptr,
                              m_dies.empty() ? nullptr : m_dies.data(), 0, 0, 0, 0, 0, false);
}

}  // namespace operationstest
