#include "BBMgr_Samsung_GBBM2_XSR.h"

#include <cstring>

#include "ose.h"
#include "SchemeRegistration.h"
#include "WordPairHammingEcc.h"

BB_SCHEME(BBMgr_Samsung_GBBM2_XSR, "Samsung GBBM2 XSR", 262, BBMgr_Samsung_GBBM2_XSR)

namespace {

constexpr u8 kKinds[] = {BBMgr_GBBMBase::kUnlockedPcb, BBMgr_GBBMBase::kPartitionPage, BBMgr_GBBMBase::kLockedPcb,
                         BBMgr_GBBMBase::kUnlockedTable, BBMgr_GBBMBase::kLockedTable};
constexpr GbbmLayout kLayout = {2, 1, 0, 1, 127, kKinds, sizeof kKinds, GbbmLayout::Small16MarksAt5And21,
                                GbbmPages::LargeSpareCode::None, true, false, false};
constexpr u32 kSmallMainWords = 512;
constexpr u32 kLockedHeaderFlag = 2;  // FE FC 00 00 opens the locked-area table
constexpr u32 kPieceCode = 8;         // the sector code in its spare piece
// The marked blank sector and spare piece of RBA block 1's page 0.
constexpr u8 kMarkedSectorBytes[4] = {0x01, 0xF8, 0x00, 0x00};
constexpr u32 kMarkedSectorAt = 4;
constexpr u32 kMarkedPieceAt = 4;

}  // namespace

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_GBBMBase(params, markOffset) {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

const GbbmLayout& BBMgr_Samsung_GBBM2_XSR::Layout() const { return kLayout; }

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
    RefuseUnservedPageSize(BB_HERE);
    dbgprintf("OK1\n");
    InitializePartInfo();
    dbgprintf("OK1\n");
    ReadAndCheckSettings(BB_HERE, false);
    RefuseProgramJobWithoutControlPages(BB_HERE);
    SelectControlBlocks();
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
    ReadPartitionListUntilMissing(true);
    m_partition_num = u8(EntryCountFromStarts());
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_Samsung_GBBM2_XSR::BuildPartitionEntries() { ConvertPartitionEntries(m_partition_num, BB_HERE); }

void BBMgr_Samsung_GBBM2_XSR::BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) {
    if (kind != kPartitionPage) {
        BBMgr_GBBMBase::BuildPageContent(kind, s, page, caller);
        if (kind == kLockedTable) page[kLockedHeaderFlag] = 0x00;
        return;
    }
    static constexpr u8 kSignature[8] = {'P', 'A', 'R', 'T', 'I', 0, 0, 0};
    std::memset(page, 0x00, m_main_bytes);
    GbbmPages::WritePartitionPage(page, kSignature, m_partitionEntries, m_partitionCount);
}

void BBMgr_Samsung_GBBM2_XSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                          ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page > m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (!IsControlBlock(block)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const u32 k = block - m_userBlocks;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", int(k));
    RefuseControlPageWithoutForm(block, BB_HERE);
    if (m_page_size != kSmallMainWords && m_page_size != 1024) RefuseUnservedPageSize(BB_HERE);
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_page_size == kSmallMainWords ? SmallPage(k, page, s) : LargePage(k, page, s);
}

u8* BBMgr_Samsung_GBBM2_XSR::SmallPage(u32 k, u32 page, int s) {
    return k == 1 ? m_blankPage : SmallControlPage(k == 2, page, s);
}

u8* BBMgr_Samsung_GBBM2_XSR::LargePage(u32 k, u32 page, int s) {
    // A served blank page keeps 0xFF throughout: its code is FF FF FF.
    if (k == 1 || page >= 2) return m_blankPage;
    const bool top = k == 2;
    u8* out = nullptr;
    if (page == 1) {
        out = LargeTablePage(s, top);
    } else if (top) {
        const u8* pcb = m_kindPage[kLockedPcb][s];
        const u8* parti = m_kindPage[kPartitionPage][s];
        const u8* sectors[4] = {pcb, pcb, parti, parti};
        const u8* spares[4] = {SpareOf(pcb), SpareOf(pcb), SpareOf(parti), SpareOf(parti)};
        out = Assemble(s, sectors, spares, nullptr);
    } else {
        out = LargePcbPage(s, false, nullptr);
        for (u32 c = 2; c < 4; ++c) {
            std::memcpy(out + c * GbbmPages::kSectorBytes + kMarkedSectorAt, kMarkedSectorBytes, 4);
            out[m_main_bytes + c * GbbmPages::kSparePieceBytes + kMarkedPieceAt] = 0xFE;
        }
    }
    WriteSectorCodes(out);
    return out;
}

void BBMgr_Samsung_GBBM2_XSR::WriteSectorCodes(u8* page) {
    for (u32 c = 0; c < GbbmPages::kSectorsPerLargePage; ++c) {
        u8 code[3];
        WordPairHamming512(page + c * GbbmPages::kSectorBytes, code);
        u8* piece = page + m_main_bytes + c * GbbmPages::kSparePieceBytes;
        piece[kPieceCode + 2] = piece[kPieceCode + 3];
        piece[kPieceCode] = code[0];
        piece[kPieceCode + 1] = code[1];
        piece[kPieceCode + 3] = code[2];
    }
}
