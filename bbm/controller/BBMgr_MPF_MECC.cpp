/*
 * Supplies the parent's table-page code with a constant check-code record, whose function runs
 * through SectorCheck and ComputeECC_V1 to the Hamming encoder. ReadSchemeSettings decides whether
 * a table partition exists at all.
 */
#include "BBMgr_MPF_MECC.h"

#include "HammingParityWords.h"
#include "ModuleNames.h"

BB_SCHEME(BBMgr_MPF_MECC, "MPF MECC", 234, BBMgr_MPF_MECC)

namespace {

// The code's own value for an empty table sector (its map bytes all 0xFF).
const u8 kEmptySectorCheck[HammingParityWords::kCodeBytes] = {0xFF, 0xFF, 0xFF, 0xFF};

// Fits the encoder to the record's two-argument form; the sector pointer already stands at the
// first byte, so the offset is 0.
void SectorCheck(const u8* sector, u8* out) { BBMgr_MPF_MECC::ComputeECC_V1(sector, out, 0); }

const ImxNfcTablePage::CheckCode kCheckCode{SectorCheck, HammingParityWords::kCodeBytes, kEmptySectorCheck,
                                            kEmptySectorCheck};

}  // namespace

void BBMgr_MPF_MECC::ComputeECC_V1(const u8* page, u8* out, int offset) {
    HammingParityWords::Encode(page + offset, out);
}

const ImxNfcTablePage::CheckCode& BBMgr_MPF_MECC::TableCheckCode() const { return kCheckCode; }

void BBMgr_MPF_MECC::ReadSchemeSettings() {
    m_BbtEnabled = 0;
    m_DebugLevel = 1;
    m_api_p->SpecialFeatureGet("BBT Enabled", &m_BbtEnabled);
    m_api_p->SpecialFeatureGet("Debug Messages in Eventlog", &m_DebugLevel);
    // 0 keeps the tables in the last partition and 1 makes that partition ordinary; 2 or more is
    // refused.
    if (m_BbtEnabled > 1) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BBT Enabled\"");
    EventLogPostf("BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__, int(m_BbtEnabled),
                  int(m_DebugLevel));
}
