#include "BBMgr_ADI_XSR.h"

#include "ose.h"
#include "SchemeRegistration.h"
#include "WordHammingEcc.h"

BB_SCHEME(BBMgr_ADI_XSR, "XSR with ADI solution", 172, BBMgr_ADI_XSR)

namespace {

constexpr u32 kBootAreaBlocks = 8;
constexpr u32 kEmptyTable = BBMgr_GBBMBase::kKind5;
constexpr u8 kKinds[] = {BBMgr_GBBMBase::kUnlockedPcb,   BBMgr_GBBMBase::kPartitionPage, BBMgr_GBBMBase::kLockedPcb,
                         BBMgr_GBBMBase::kUnlockedTable, BBMgr_GBBMBase::kLockedTable,   kEmptyTable};
constexpr GbbmLayout kLayout = {4,       2,   kBootAreaBlocks, 1, 127, kKinds, sizeof kKinds, GbbmLayout::Small16MarksAt5And21,
                                GbbmPages::LargeSpareCode::WordHamming, false, true, false};

}  // namespace

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

const GbbmLayout& BBMgr_ADI_XSR::Layout() const { return kLayout; }

void BBMgr_ADI_XSR::Initialize() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    RefuseUnservedPageSize(BB_HERE);
    m_partition_num = ReadPartitionListUntilMissing(false);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
    SFValueGetPrivate("Unlocked area: Start block", &m_UnlockedAreaStartBlk, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    const u32 firstRbaSize = m_usRBABlkAmount;
    LimitListsAndAllocate(BB_HERE);
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    SFValueGetPrivate("BootCode SizeBlock", &m_dwBootLoaderBlks, __LINE__, kFile);
    EventLogPostf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", int(m_usRBAStartNo),
                  int(m_usRBABlkAmount), int(m_dwBootLoaderBlks));
    EventLogPostf("m_UnlockedAreaStartBlk=%d", int(m_UnlockedAreaStartBlk));
    CheckSettings(firstRbaSize);
    m_usUBAStartNo = 0;
    m_userBlocks = m_img_blocks - m_usRBABlkAmount;
    SelectBlocks();
}

void BBMgr_ADI_XSR::CheckSettings(u32 firstRbaSize) {
    const u64 rbaEnd = u64(m_usRBAStartNo) + m_usRBABlkAmount;
    const char* fault = nullptr;
    if (firstRbaSize != m_usRBABlkAmount)
        fault = "RBA block number does not match";
    else if (m_img_blocks > m_dev_blocks)
        fault = "Image blks exceed device blks";
    else if (rbaEnd > m_dev_blocks)
        fault = "RBA area exceeds device size.";
    else if (m_UnlockedAreaStartBlk < kBootAreaBlocks)
        fault = "Start of second partition is below UBA start";
    else if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        fault = "Start of second partition overlaps with RBA area";
    else if (m_dwBootLoaderBlks >= kBootAreaBlocks)
        fault = "bootloader block size overlaps with XSR area";
    if (fault) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, fault);
    // The translation places the control blocks at the RBA start, the image
    // carries them after its user blocks: the two must be the same blocks.
    if (rbaEnd != m_img_blocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "RBA area does not end at the image's last block.");
}

void BBMgr_ADI_XSR::SelectBlocks() {
    for (u32 b = m_dwBootLoaderBlks; b < kBootAreaBlocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 k = 0; k < ControlBlockCount(); ++k) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_usRBAStartNo + k, 1);
    for (u32 b = m_usRBAStartNo + ControlBlockCount(); b < m_dev_blocks; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

u32 BBMgr_ADI_XSR::BootBlock(u32 logical, int s) const {
    // Block 0 is never skipped (the list check fails a socket whose block 0 is bad).
    return SkipBlock(s, logical, 1);
}

void BBMgr_ADI_XSR::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= NumBlocksProgGet()) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (logical < kBootAreaBlocks) {
            physical[s] = BootBlock(logical, s);
        } else if (logical >= m_usRBAStartNo) {
            physical[s] = ControlBlock(logical - m_usRBAStartNo, s);
        } else {
            physical[s] = logical;
            for (u32 i = 0; i < m_bb_listed[s]; ++i)
                if (m_bb_table[s][i].blk_num == logical) {
                    physical[s] = m_bb_table[s][i].aux;
                    break;
                }
        }
    }
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (ListedInRange(s, 0, kBootAreaBlocks - 1) <= kBootAreaBlocks - m_dwBootLoaderBlks) continue;
        EventLogPostf("There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on "
                      "DUT%d \n",
                      2, 4 - s);
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
    }
    if (stop) return true;
    return PCBBufferGenerate();
}

void BBMgr_ADI_XSR::BuildPartitionEntries() { ConvertPartitionEntries(m_partition_num, BB_HERE); }

void BBMgr_ADI_XSR::GetECC(const u8* data, u8* code) { WordHammingEcc512(data, code); }

u32 BBMgr_ADI_XSR::PcbNamedBlock(u32 kind, int s) {
    return kind == kUnlockedPcb ? m_rbaControlBlk[s][3] : m_topControlBlk[s][1];
}

void BBMgr_ADI_XSR::BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) {
    if (kind == kEmptyTable)
        GbbmPages::WriteRemapTable(page, 1, nullptr, 0);
    else
        BBMgr_GBBMBase::BuildPageContent(kind, s, page, caller);
}

u8* BBMgr_ADI_XSR::SixBlockLargePage(u32 k, u32 page, int s) {
    if (page != 1 || (k != kRba3 && k != kTop1)) return BBMgr_GBBMBase::SixBlockLargePage(k, page, s);
    const u8* table = m_kindPage[k == kTop1 ? kLockedTable : kUnlockedTable][s];
    const u8* empty = m_kindPage[kEmptyTable][s];
    const u8* sectors[4] = {table, table, empty, empty};
    const u8* spares[4] = {SpareOf(table), SpareOf(table), SpareOf(empty), SpareOf(empty)};
    return Assemble(s, sectors, spares, nullptr);
}
