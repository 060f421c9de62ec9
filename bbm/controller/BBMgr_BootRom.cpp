#include "BBMgr_BootRom.h"

#include "ose.h"

BB_SCHEME(BBMgr_BootRom, "Boot Rom", 225, BBMgr_BootRom)

namespace {
// The preset reserved area: 2 blocks in a hundred.
u32 PresetReserved(u32 devBlocks) { return 2 * devBlocks / 100; }
}  // namespace

BBMgr_BootRom::BBMgr_BootRom(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : MonahansTableScheme(params, markOffset), m_rba_start(params.dev_blocks - PresetReserved(params.dev_blocks)) {
    m_reserved_blks = PresetReserved(params.dev_blocks);
    m_update_ecc = 1;
}

BBMgr_BootRom::~BBMgr_BootRom() { dbgprintf("BBMgr_BootRom: dtor\n"); }

MonahansTableScheme::Area BBMgr_BootRom::ReplacementArea() const {
    if (m_rba_downward) return MonahansTableScheme::ReplacementArea();
    return {m_rba_start, m_rba_start + m_reserved_blks};
}

void BBMgr_BootRom::Initialize() {
    dbgprintf("BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n", int(m_dev_word_size));
    BadBlockMgr::Initialize();
    CheckSpareArea(BB_HERE);
    CheckBootRomPage(BB_HERE);
    ReadAreaSettings();
    CheckTableFits(BB_HERE);
    DeselectReservedTop();
    AllocateBuffers(BB_HERE);
}

void BBMgr_BootRom::ReadAreaSettings() {
    u32 value = 0;
    if (!m_api_p->SpecialFeatureGet(m_spec_func_RBA_size, &value))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'RBA area: Number of blocks'");
    if (value > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "the value of 'RBA area: Number of blocks' is over range!");
    m_reserved_blks = value;
    dbgprintf("Number of Reserved blocks=#%d\n", int(m_reserved_blks));
    if (m_api_p->SpecialFeatureGet("Reserved block direction", &value)) m_rba_downward = value == 1;
    if (m_api_p->SpecialFeatureGet(m_spec_func_RBA_start, &value)) {
        m_rba_start = value;
        if (u64(m_rba_start) + m_reserved_blks < m_dev_blocks) m_next_reserved_blk = m_rba_start + m_reserved_blks;
    }
}

BB_MONAHANS_RANGE_CHECKS(BBMgr_BootRom)

void BBMgr_BootRom::OnSocketTurn(int socket) { dbgprintf("m_usBadBlkFound[skt] %d", int(m_bb_found[socket])); }

// This boot ROM's table has no form for such a device: the job stops.
void BBMgr_BootRom::OnUnsupportedWordSize() { ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Not Supportted A\n"); }
