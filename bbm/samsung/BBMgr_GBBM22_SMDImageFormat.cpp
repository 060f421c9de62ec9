#include "BBMgr_GBBM22_SMDImageFormat.h"

#include <cstring>

#include "NandHammingEcc.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_GBBM22_SMDImageFormat, "GBBM v2.2 for SMD Image Format", 95, BBMgr_GBBM22_SMDImageFormat)

namespace {

constexpr u8 kKinds[] = {BBMgr_GBBMBase::kUnlockedPcb,   BBMgr_GBBMBase::kPartitionPage, BBMgr_GBBMBase::kLockedPcb,
                         BBMgr_GBBMBase::kUnlockedTable, BBMgr_GBBMBase::kLockedTable,   BBMgr_GBBMBase::kKind5,
                         BBMgr_GBBMBase::kEpiaPage};
constexpr GbbmLayout kLayout = {4, 2, 0, 4, 254, kKinds, sizeof kKinds, GbbmLayout::Small16MarksAt5And21,
                                GbbmPages::LargeSpareCode::None, false, false, false};
constexpr u32 kSecondUnlockedPcb = BBMgr_GBBMBase::kKind5;
constexpr u32 kCodeAt = 8;  // the sector's code in its spare piece

}  // namespace

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_GBBMBase(params, markOffset) {
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
}

BBMgr_GBBM22_SMDImageFormat::~BBMgr_GBBM22_SMDImageFormat() { dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n"); }

const GbbmLayout& BBMgr_GBBM22_SMDImageFormat::Layout() const { return kLayout; }

void BBMgr_GBBM22_SMDImageFormat::Initialize() { InitializeLayout(BB_HERE); }

void BBMgr_GBBM22_SMDImageFormat::InitializeLayout(SourcePlace caller) {
    RefuseUnservedPageSize(caller);
    u32 entries = 0;
    SFValueGetPrivate("NumOfPartEntry", &entries, caller.line, caller.file);
    // The partition page holds 31 entries.
    if (entries > GbbmPages::kMaxPartitionEntries)
        ErrorRaisef(ERR_SETTINGS, caller.line, caller.file, "NumOfPartEntry %u exceeds %u partition entries.",
                    unsigned(entries), unsigned(GbbmPages::kMaxPartitionEntries));
    ReadPartitionSettings(entries, caller);
    ReadAndCheckSettings(caller, false);
    SFValueGetPrivate("EPIAID", &m_epiaId, caller.line, caller.file);
    SFValueGetPrivate("EPIASize", &m_epiaSize, caller.line, caller.file);
    char* text = nullptr;
    m_epiaInfo1 = m_api_p->SpecialFeatureStringGet("EPIAInf1", &text) ? text : nullptr;
    text = nullptr;
    m_epiaInfo2 = m_api_p->SpecialFeatureStringGet("EPIAInf2", &text) ? text : nullptr;
    // The control blocks are the logical blocks after the user area.
    SelectControlBlocks();
}

void BBMgr_GBBM22_SMDImageFormat::BuildPartitionEntries() { CopyPartitionEntries(m_partitionsRead); }

u32 BBMgr_GBBM22_SMDImageFormat::PcbNamedBlock(u32 kind, int s) {
    if (kind == kUnlockedPcb) return m_rbaControlBlk[s][3];
    if (kind == kSecondUnlockedPcb) return m_rbaControlBlk[s][2];
    return m_topControlBlk[s][1];
}

void BBMgr_GBBM22_SMDImageFormat::BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) {
    if (kind == kSecondUnlockedPcb)
        GbbmPages::WritePcbPage(page, "ULOCKPCH", u16(PcbNamedBlock(kind, s)));
    else if (kind == kEpiaPage)
        GbbmPages::WriteEpiaPage(page, m_epiaId, m_epiaSize, m_epiaInfo1, m_epiaInfo2);
    else
        BBMgr_GBBMBase::BuildPageContent(kind, s, page, caller);
}

u8* BBMgr_GBBM22_SMDImageFormat::AssembleCoded(int s, const Position (&positions)[4]) {
    const u8* sectors[4];
    const u8* spares[4];
    for (u32 i = 0; i < 4; ++i) {
        sectors[i] = positions[i].sector;
        spares[i] = positions[i].pieceOf ? SpareOf(positions[i].pieceOf) : nullptr;
    }
    u8* out = Assemble(s, sectors, spares, nullptr);
    for (u32 i = 0; i < 4; ++i) {
        if (!positions[i].codeOver) continue;
        EccGen3(positions[i].codeOver, true);
        std::memcpy(out + m_main_bytes + i * GbbmPages::kSparePieceBytes + kCodeAt, ecc_gen, 3);
    }
    return out;
}

u8* BBMgr_GBBM22_SMDImageFormat::LargeTablePageCoded(int s, bool locked) {
    const u8* table = m_kindPage[locked ? kLockedTable : kUnlockedTable][s];
    const u8* s0 = table;
    const u8* s1 = table + GbbmPages::kSectorBytes;
    const Position positions[4] = {{s0, table, s0}, {s0, table, s0}, {s1, table, s1}, {s1, table, s1}};
    return AssembleCoded(s, positions);
}

u8* BBMgr_GBBM22_SMDImageFormat::LargePcbPageCoded(u32 k, int s) {
    if (k == kTop1) {
        const u8* pcb = m_kindPage[kLockedPcb][s];
        const u8* parti = m_kindPage[kPartitionPage][s];
        const Position positions[4] = {{pcb, pcb, pcb}, {pcb, pcb, pcb}, {parti, parti, parti}, {parti, parti, parti}};
        return AssembleCoded(s, positions);
    }
    const u8* first = m_kindPage[kUnlockedPcb][s];
    const u8* pcb = k == kRba3 ? first : m_kindPage[kSecondUnlockedPcb][s];
    // The EPIA page is written on 8-bit 2048-byte pages only.
    const u8* epia = m_page_size == 2048 ? m_kindPage[kEpiaPage][s] : nullptr;
    const Position positions[4] = {{pcb, first, pcb}, {pcb, first, pcb}, {epia, epia ? first : nullptr, epia},
                                   {epia, epia ? first : nullptr, epia}};
    return AssembleCoded(s, positions);
}

u8* BBMgr_GBBM22_SMDImageFormat::SixBlockLargePage(u32 k, u32 page, int s) {
    // RBA block 4 carries the second unlocked PCB on 8-bit 2048-byte pages only.
    const bool rba4Served = k == kRba4 && m_page_size == 2048;
    if ((k != kRba3 && k != kTop1 && !rba4Served) || page >= 2) return m_blankPage;
    if (page == 1) return LargeTablePageCoded(s, k == kTop1);
    return LargePcbPageCoded(k, s);
}
