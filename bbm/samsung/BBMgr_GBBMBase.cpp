#include "BBMgr_GBBMBase.h"

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "ose.h"

namespace {

constexpr char kFile[] = "..\\BBMgr_GBBMBase";
constexpr u32 kSmallMainWords = 512;
constexpr u32 kLargePageMainBytes = 2048;
constexpr u32 kLargeSpareBytes = GbbmPages::kSectorsPerLargePage * GbbmPages::kSparePieceBytes;
constexpr u32 kPcbBlockField = 10;  // the PCB page's u16 block number
constexpr u32 kSmallSpareBytes = 16;
constexpr u32 kMarkedSmallSpareBytes = 22;  // the 16-bit marks reach byte 21
constexpr int kProgramJobType = 1;

}  // namespace

u32 BBMgr_GBBMBase::NumBlocksProgGet() { return NumBlocksProgGetConst(); }

u32 BBMgr_GBBMBase::NumBlocksReadGet() { return Layout().readsControlBlocks ? NumBlocksProgGetConst() : m_userBlocks; }

void BBMgr_GBBMBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    TranslateBlock(logical, physical, BB_HERE);
}

void BBMgr_GBBMBase::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    if (ControlBlockCount() == 6)
        ServeSixBlockPage(block, page, mode, data, window, BB_HERE);
    else
        ServeThreeBlockPage(block, page, mode, data, window, Layout().secondUpcb, BB_HERE);
}

bool BBMgr_GBBMBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate();
}

void BBMgr_GBBMBase::NewImageDataNotify() {}

bool BBMgr_GBBMBase::PCBBufferGenerate() {
    BuildPartitionEntries();
    return GeneratePages(BB_HERE);
}

bool BBMgr_GBBMBase::CalculateReplacementBlks() { return CalculateReplacements(BB_HERE); }

u32 BBMgr_GBBMBase::ControlBlockCount() const {
    return Layout().rbaControlBlocks + Layout().topControlBlocks;
}

u32 BBMgr_GBBMBase::ControlBlock(u32 k, int s) const {
    const u32 rba = Layout().rbaControlBlocks;
    return k < rba ? m_rbaControlBlk[s][k] : m_topControlBlk[s][k - rba];
}

// ---------------------------------------------------------------- settings

void BBMgr_GBBMBase::LimitListsAndAllocate(SourcePlace caller) {
    // The limit sizes the bad-block lists: an RBA that could not hold the
    // control blocks, or larger than the device, is refused before them.
    if (m_usRBABlkAmount > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "RBA area exceeds device size.");
    if (m_usRBABlkAmount < ControlBlockCount())
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "RBA area is too small for its control blocks.");
    m_blk_bad_max = m_usRBABlkAmount - ControlBlockCount();
    BadBlockMgr::Initialize();
    AllocateBuffers(caller);
}

void BBMgr_GBBMBase::ReadAndCheckSettings(SourcePlace caller, bool readOsSettings) {
    SFValueGetPrivate("Unlocked area: Start block", &m_UnlockedAreaStartBlk, caller.line, caller.file);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, caller.line, caller.file);
    LimitListsAndAllocate(caller);

    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, caller.line, caller.file);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, caller.line, caller.file);
    EventLogPostf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo), int(m_usRBABlkAmount));
    SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, caller.line, caller.file);
    EventLogPostf("m_usUBAStartNo=%d", int(m_usUBAStartNo));
    if (readOsSettings) {
        u32 unused = 0;
        SFValueGetPrivate("OS: Start block", &unused, caller.line, caller.file);
        SFValueGetPrivate("OS: Number of blocks", &unused, caller.line, caller.file);
    }
    EventLogPostf("m_UnlockedAreaStartBlk=%d", int(m_UnlockedAreaStartBlk));
    CheckLayout(caller);
    m_userBlocks = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;
}

void BBMgr_GBBMBase::CheckLayout(SourcePlace caller) {
    const u64 rbaEnd = u64(m_usRBAStartNo) + m_usRBABlkAmount;
    const char* fault = nullptr;
    if (m_img_blocks > m_dev_blocks)
        fault = "Image blks exceed device blks";
    else if (m_usUBAStartNo >= m_dev_blocks)
        fault = "UBA area exceeds device size.";
    else if (rbaEnd > m_dev_blocks)
        fault = "RBA area exceeds device size.";
    else if (rbaEnd != m_dev_blocks)
        fault = "RBA area is not at the end of the device";
    else if (m_usRBAStartNo <= m_usUBAStartNo && m_usUBAStartNo <= rbaEnd)
        fault = "UBA start block is in RBA area.";
    else if (m_UnlockedAreaStartBlk < m_usUBAStartNo)
        fault = "Start of second partition is below UBA start";
    else if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        fault = "Start of second partition overlaps with RBA area";
    // An image shorter than the UBA start and the RBA would make the user
    // block count wrap.
    else if (u64(m_usUBAStartNo) + m_usRBABlkAmount > m_img_blocks)
        fault = "Image blks do not reach beyond UBA start and RBA area.";
    if (fault) ErrorRaise(ERR_SETTINGS, caller.line, caller.file, fault);
}

void BBMgr_GBBMBase::RefuseUnservedPageSize(SourcePlace caller) {
    const bool small = m_page_size == kSmallMainWords;
    // The assembly of the large control pages places four sectors and four
    // spare pieces: only a 2048-byte main area holds them where they belong.
    const bool large = (m_page_size == 1024 || m_page_size == 2048) && m_main_bytes == kLargePageMainBytes;
    if (m_page_size == 256) ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Under development.");
    const bool marks = m_dev_word_size == 2 && Layout().small16 == GbbmLayout::Small16MarksAt5And21;
    const bool spareFits =
        m_spare_bytes >= (!small ? kLargeSpareBytes : marks ? kMarkedSmallSpareBytes : kSmallSpareBytes);
    if ((!small && !large) || !spareFits) {
        dbgprintf("m_page_size = %d\n", int(m_page_size));
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Not defined spare area.");
    }
}

void BBMgr_GBBMBase::SelectControlBlocks() {
    for (u32 k = 0; k < ControlBlockCount(); ++k) {
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_userBlocks + k, 1);
        m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, m_userBlocks + k, 1);
    }
    m_api_p->CommitBlockFlags();
}

namespace {
constexpr const char* kAllocationFailed = "Allocation of GBBM page buffer failed.";
}

void BBMgr_GBBMBase::AllocatePage(HostBuffer<u8>& page, SourcePlace caller) {
    page.Allocate(*m_api_p, m_page_bytes, caller, kAllocationFailed);
    std::memset(page, 0xFF, m_page_bytes);
}

void BBMgr_GBBMBase::AllocatePages(SocketBuffers<u8>& pages, SourcePlace caller) {
    pages.Allocate(*m_api_p, m_page_bytes, caller, kAllocationFailed);
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(pages[s], 0xFF, m_page_bytes);
}

void BBMgr_GBBMBase::AllocateBuffers(SourcePlace caller) {
    const GbbmLayout& layout = Layout();
    for (u32 i = 0; i < layout.kindCount; ++i) AllocatePages(m_kindPage[layout.kinds[i]], caller);
    AllocatePages(m_assemblyPage, caller);
    AllocatePage(m_blankPage, caller);
}

// ---------------------------------------------------------------- replacements

bool BBMgr_GBBMBase::IsListed(int s, u32 block) const {
    for (u32 i = 0; i < m_bb_listed[s]; ++i)
        if (m_bb_table[s][i].blk_num == block) return true;
    return false;
}

bool BBMgr_GBBMBase::CalculateReplacements(SourcePlace caller) {
    for (int s = 0; s < MAX_SOCKETS; ++s) CalculateSocket(s, caller);
    return false;
}

void BBMgr_GBBMBase::CalculateSocket(int s, SourcePlace caller) {
    const GbbmLayout& layout = Layout();
    const int64_t bottom = 0, top = int64_t(m_dev_blocks) - 1;
    auto skipDown = [&](int64_t t) {
        while (t >= bottom && IsListed(s, u32(t))) --t;
        return t;
    };
    auto skipUp = [&](int64_t u) {
        while (u <= top && IsListed(s, u32(u))) ++u;
        return u;
    };
    auto frontsMet = [](int64_t u, int64_t t) { return u - 1 >= t + 1; };

    int64_t t = skipDown(top);
    for (u32 k = 0; k < layout.topControlBlocks; ++k) {
        if (k > 0) t = skipDown(t - 1);
        m_topControlBlk[s][k] = u32(t);
    }
    --t;
    int64_t u = m_usRBAStartNo;
    for (u32 k = 0; k < layout.rbaControlBlocks; ++k) {
        u = skipUp(u);
        m_rbaControlBlk[s][k] = u32(u);
        ++u;
    }
    // The fronts only move towards each other: once they have met the
    // outcome is fixed, so stopping there keeps every block number inside
    // the device.
    for (u32 i = 0; i < m_bb_listed[s] && !frontsMet(u, t); ++i) {
        BadBlkTable& entry = m_bb_table[s][i];
        const u32 b = entry.blk_num;
        if (b < layout.lockedAreaFirst) continue;
        if (b < m_UnlockedAreaStartBlk) {
            t = skipDown(t);
            entry.aux = u32(t);
            --t;
        } else if (b < m_usRBAStartNo) {
            u = skipUp(u);
            entry.aux = u32(u);
            ++u;
        } else {
            entry.aux = b;
        }
    }
    if (frontsMet(u, t)) ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "RBA table overflow");
    if (layout.rbaControlBlocks > 2)
        dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s, int(m_rbaControlBlk[s][2]), s,
                  int(m_topControlBlk[s][0]));
}

// ---------------------------------------------------------------- pages

bool BBMgr_GBBMBase::TooManyForTables(int s, bool& noSocketLeft) {
    if (m_bb_listed[s] <= TableLimit()) return false;
    EventLogPostf("Map table is too small for %d blocks on DUT%d \n", int(m_bb_listed[s]), s + 1);
    if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) noSocketLeft = true;
    return true;
}

bool BBMgr_GBBMBase::GeneratePages(SourcePlace caller) {
    if (CalculateReplacementBlks()) return true;
    const GbbmLayout& layout = Layout();
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS && !noSocketLeft; ++s) {
        std::memset(m_kindPage[kUnlockedTable][s], 0xFF, m_page_bytes);
        std::memset(m_kindPage[kLockedTable][s], 0xFF, m_page_bytes);
        if (TooManyForTables(s, noSocketLeft)) continue;
        for (u32 i = 0; i < layout.kindCount; ++i) {
            const u32 kind = layout.kinds[i];
            u8* page = m_kindPage[kind][s];
            std::memset(page, 0xFF, m_page_bytes);
            BuildPageContent(kind, s, page, caller);
            WriteSpare(kind, page, caller);
            if (SwapsWords()) GbbmPages::SwapWords(page, m_page_bytes);
        }
    }
    return noSocketLeft;
}

void BBMgr_GBBMBase::BuildTable(int s, u8* page, bool unlocked) {
    GbbmPages::RemapEntry entries[GbbmPages::kEntriesPerTableSector * 4];
    const u32 capacity = TableSectors() * GbbmPages::kEntriesPerTableSector;
    u32 count = 0;
    for (u32 i = 0; i < m_bb_listed[s] && count < capacity; ++i) {
        const BadBlkTable& entry = m_bb_table[s][i];
        const u32 b = entry.blk_num;
        const bool inUnlocked = b >= m_UnlockedAreaStartBlk && b < m_usRBAStartNo;
        const bool inLocked = b >= Layout().lockedAreaFirst && b < m_UnlockedAreaStartBlk;
        if (unlocked ? inUnlocked : inLocked)
            entries[count++] = {u16(b), u16(entry.aux - m_usRBAStartNo)};
    }
    GbbmPages::WriteRemapTable(page, TableSectors(), entries, count);
}

// Small pages carry one remap sector; no page more than its main area holds.
u32 BBMgr_GBBMBase::TableSectors() const {
    const u32 sectors = m_page_size == kSmallMainWords ? 1 : Layout().tableSectors;
    return std::min<u32>(sectors, m_main_bytes / GbbmPages::kSectorBytes);
}

u32 BBMgr_GBBMBase::TableLimit() const {
    const u32 held = TableSectors() * GbbmPages::kEntriesPerTableSector;
    return Layout().tableLimit < held ? Layout().tableLimit : held;
}

void BBMgr_GBBMBase::BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) {
    switch (kind) {
    case kUnlockedPcb:
        GbbmPages::WritePcbPage(page, "ULOCKPCH", u16(PcbNamedBlock(kind, s)));
        break;
    case kLockedPcb:
        GbbmPages::WritePcbPage(page, "LOCKPCHD", u16(PcbNamedBlock(kind, s)));
        break;
    case kUnlockedTable:
        BuildTable(s, page, true);
        break;
    case kLockedTable:
        BuildTable(s, page, false);
        break;
    case kPartitionPage: {
        const u32 count = m_partitionCount < GbbmPages::kMaxPartitionEntries ? m_partitionCount
                                                                              : GbbmPages::kMaxPartitionEntries;
        GbbmPages::WritePartitionPage(page, m_partitionEntries, count);
        break;
    }
    default:
        ErrorRaise(ERR_ASSERT, caller.line, caller.file, "assert failed: page kind without content");
    }
}

void BBMgr_GBBMBase::WriteSpare(u32 kind, u8* page, SourcePlace caller) {
    const GbbmLayout& layout = Layout();
    u8* spare = page + m_main_bytes;
    if (m_page_size == kSmallMainWords) {
        const bool eightBitForm = m_dev_word_size == 1 || layout.small16 == GbbmLayout::Small16AsEightBit;
        if (!eightBitForm) {
            if (layout.small16 == GbbmLayout::Small16MarksAt5And21) spare[5] = spare[21] = 0xFE;
            return;
        }
        if (kind == kPartitionPage) return;
        const u32 rbaPage = m_usRBAStartNo * m_pages_per_blk;
        const bool withAddress = kind == kUnlockedPcb || kind == kLockedPcb || kind == kUnlockedTable;
        const u32 address = kind == kUnlockedPcb   ? rbaPage
                            : kind == kLockedPcb   ? (m_dev_blocks - 1) * m_pages_per_blk
                                                   : rbaPage + 2;
        GbbmPages::WriteSmallSpare(spare, page, withAddress, address);
        return;
    }
    if (m_page_size == 1024 || m_page_size == 2048) {
        if (layout.largeKindsUpTo4 && kind > kLockedTable) {
            dbgprintf("special_block = %d\n", int(kind));
            ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Not a special block.");
        }
        GbbmPages::WriteLargeSparePiece(spare, page, layout.largeCode);
        return;
    }
    RefuseUnservedPageSize(caller);
}

bool BBMgr_GBBMBase::SwapsWords() { return m_dev_word_size == 2 && m_api_p->OptionGet(8) == 0; }

void BBMgr_GBBMBase::PutPageU16(u8* at, u16 value) {
    if (SwapsWords())
        ByteOrder::PutBe16(at, value);
    else
        ByteOrder::PutLe16(at, value);
}

u8* BBMgr_GBBMBase::Assemble(int s, const u8* const sectors[4], const u8* const spares[4], const u8* tableHead) {
    u8* out = m_assemblyPage[s];
    GbbmPages::AssembleLargePage(out, m_page_bytes, m_main_bytes, sectors, spares);
    if (tableHead)
        for (u32 i = 2; i < 4; ++i) std::memcpy(out + i * GbbmPages::kSectorBytes, tableHead, 4);
    return out;
}

u32 BBMgr_GBBMBase::NumWordsProgPerPageGet(u32 block, u32 page) {
    return m_prog_spare_area || IsControlBlock(block) ? m_full_page_size : m_page_size;
}

u32 BBMgr_GBBMBase::NumWordsReadPerPageGet(u32 block, u32 page) {
    return m_prog_spare_area ? m_full_page_size : m_page_size;
}

void BBMgr_GBBMBase::RefuseProgramJobWithoutControlPages(SourcePlace caller) {
    if (HasNoControlPageForm() && m_api_p->JobTypeGet() == kProgramJobType)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Under development.");
}

void BBMgr_GBBMBase::RefuseControlPageWithoutForm(u32 block, SourcePlace caller) {
    if (HasNoControlPageForm() && IsControlBlock(block))
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Under development.");
}

u8* BBMgr_GBBMBase::ThreeBlockSmallPage(u32 k, u32 page, int s, u8* imagePage) {
    if (k == 0) return page < 2 ? m_kindPage[kUnlockedPcb][s] : page < 4 ? m_blankPage : m_kindPage[kUnlockedTable][s];
    if (k == 1) return m_blankPage;
    return page < 2 ? m_kindPage[kLockedPcb][s] : page < 4 ? imagePage : m_kindPage[kLockedTable][s];
}

void BBMgr_GBBMBase::ServeThreeBlockPage(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                         ImagePageInfo& window, bool secondUpcb, SourcePlace caller) {
    if (block >= NumBlocksProgGet() || page > m_pages_per_blk) ErrorRaise(ERR_SCHEME, caller.line, caller.file, nullptr);
    if (!IsControlBlock(block)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const u32 k = block - m_userBlocks;
    const bool top = k == 2, small = m_page_size == kSmallMainWords;
    // The image page that fills part of this control page, the same on every socket.
    u8* source = nullptr;
    if (small && top && (page == 2 || page == 3)) source = ImagePageOf(block, page, window);
    if (!small && page == 0 && top) source = LockedPcbSourcePage(block, window);
    if (!small && page == 0 && k < 2 && secondUpcb) source = ImagePageOf(block, 0, window);
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (small)
            data[s] = ThreeBlockSmallPage(k, page, s, source);
        else if (page >= 2 || (k == 1 && !secondUpcb))
            data[s] = m_blankPage;
        else if (page == 1)
            data[s] = LargeTablePage(s, top);
        else
            data[s] = LargePcbPage(s, top, source);
    }
    // Each unlocked PCB copy names the other RBA block.
    if (!small && page == 0 && k == 1 && secondUpcb)
        for (int s = 0; s < MAX_SOCKETS; ++s)
            for (u32 copy = 0; copy < 2; ++copy)
                PutPageU16(data[s] + copy * GbbmPages::kSectorBytes + kPcbBlockField, u16(m_rbaControlBlk[s][0]));
}

u8* BBMgr_GBBMBase::LockedPcbSourcePage(u32 block, ImagePageInfo& window) { return ImagePageOf(block, 0, window); }

u8* BBMgr_GBBMBase::ImagePageOf(u32 block, u32 page, ImagePageInfo& window) {
    DATA_MODE_E mode;
    u8* pages[MAX_SOCKETS];
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    return pages[0];
}

u32 BBMgr_GBBMBase::PcbNamedBlock(u32 kind, int s) {
    return kind == kUnlockedPcb ? m_rbaControlBlk[s][1] : m_topControlBlk[s][0];
}

u8* BBMgr_GBBMBase::LargeTablePage(int s, bool locked) {
    const u8* table = m_kindPage[locked ? kLockedTable : kUnlockedTable][s];
    const u8* sectors[4] = {table, table, nullptr, nullptr};
    const u8* spares[4] = {SpareOf(table), SpareOf(table), SpareOf(table), SpareOf(table)};
    return Assemble(s, sectors, spares, table);
}

u8* BBMgr_GBBMBase::LargePcbPage(int s, bool locked, const u8* source) {
    const u8* pcb = m_kindPage[locked ? kLockedPcb : kUnlockedPcb][s];
    const u8* sectors[4] = {pcb, pcb, source ? source + 1024 : nullptr, source ? source + 1536 : nullptr};
    const u8* spares[4] = {SpareOf(pcb), SpareOf(pcb), source ? SpareOf(source) + 32 : nullptr,
                           source ? SpareOf(source) + 48 : nullptr};
    return Assemble(s, sectors, spares, nullptr);
}

// ---------------------------------------------------------------- translation

void BBMgr_GBBMBase::TranslateBlock(u32 logical, u32 physical[MAX_SOCKETS], SourcePlace caller) {
    if (logical >= NumBlocksProgGetConst()) ErrorRaise(ERR_SCHEME, caller.line, caller.file, nullptr);
    if (logical >= m_userBlocks) {
        const u32 k = logical - m_userBlocks;
        for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = ControlBlock(k, s);
        return;
    }
    const u32 block = m_usUBAStartNo + logical;
    if (block >= m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "effective block number exceeds device size");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = block;
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num == block) {
                physical[s] = m_bb_table[s][i].aux;
                break;
            }
    }
}

// ---------------------------------------------------------------- partitions

namespace {

struct PartitionNames {
    char id[40], attribute[40], start[40], length[40];
    explicit PartitionNames(u32 n) {
        std::snprintf(id, sizeof id, "Partition %u ID", unsigned(n));
        std::snprintf(attribute, sizeof attribute, "Partition %u Attribute", unsigned(n));
        std::snprintf(start, sizeof start, "Partition %u Start", unsigned(n));
        std::snprintf(length, sizeof length, "Partition %u Length", unsigned(n));
    }
};

}  // namespace

void BBMgr_GBBMBase::ReadPartitionSettings(u32 count, SourcePlace caller) {
    for (u32 i = 0; i < count && i < GbbmPages::kMaxPartitionEntries; ++i) {
        const PartitionNames names(i + 1);
        GbbmPages::PartitionEntry& p = m_partitionSettings[i];
        SFValueGetPrivate(names.id, &p.id, caller.line, caller.file);
        SFValueGetPrivate(names.attribute, &p.attribute, caller.line, caller.file);
        SFValueGetPrivate(names.start, &p.start, caller.line, caller.file);
        SFValueGetPrivate(names.length, &p.length, caller.line, caller.file);
    }
    m_partitionsRead = count;
}

u32 BBMgr_GBBMBase::ReadPartitionListUntilMissing(bool traceEach) {
    u32 count = 0;
    for (; count < GbbmPages::kMaxPartitionEntries; ++count) {
        const PartitionNames names(count + 1);
        GbbmPages::PartitionEntry p = {0, 0, 0, 0};
        const bool found = m_api_p->SpecialFeatureGet(names.id, &p.id) &&
                           m_api_p->SpecialFeatureGet(names.attribute, &p.attribute) &&
                           m_api_p->SpecialFeatureGet(names.start, &p.start) &&
                           m_api_p->SpecialFeatureGet(names.length, &p.length);
        if (!found) break;
        m_partitionSettings[count] = p;
        if (traceEach)
            dbgprintf("m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
                      "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X\n",
                      int(count + 1), unsigned(p.id), unsigned(p.attribute), unsigned(p.start), unsigned(p.length));
    }
    m_partitionsRead = count;
    if (count < GbbmPages::kMaxPartitionEntries) {
        // With no partition read the last-partition line shows zeros.
        const GbbmPages::PartitionEntry last = count ? m_partitionSettings[count - 1] : GbbmPages::PartitionEntry{};
        EventLogPostf("Partition info number is %d \n", int(count));
        EventLogPostf("Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                      int(count), unsigned(last.id), unsigned(last.attribute), unsigned(last.start),
                      unsigned(last.length));
    }
    return count;
}

u32 BBMgr_GBBMBase::EntryCountFromStarts() const {
    u32 count = 1;
    for (u32 i = 0; i < m_partitionsRead; ++i)
        if (m_partitionSettings[i].start != 0) ++count;
    return count < m_partitionsRead ? count : m_partitionsRead;
}

void BBMgr_GBBMBase::ConvertPartitionEntries(u32 count, SourcePlace caller) {
    u32 inBytes = 0;
    SFValueGetPrivate("Partition Table Format start size", &inBytes, caller.line, caller.file);
    const u32 blockBytes = m_pages_per_blk * m_page_size * m_dev_word_size;
    CopyPartitionEntries(count);
    if (!inBytes || !blockBytes) return;
    for (u32 j = 0; j < m_partitionCount; ++j) {
        m_partitionEntries[j].start /= blockBytes;
        m_partitionEntries[j].length /= blockBytes;
    }
}

void BBMgr_GBBMBase::CopyPartitionEntries(u32 count) {
    m_partitionCount = count < m_partitionsRead ? count : m_partitionsRead;
    for (u32 j = 0; j < m_partitionCount; ++j) m_partitionEntries[j] = m_partitionSettings[j];
}

// ---------------------------------------------------------------- six-block pages

void BBMgr_GBBMBase::ServeSixBlockPage(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                       ImagePageInfo& window, SourcePlace caller) {
    if (block >= NumBlocksProgGetConst() || page > m_pages_per_blk)
        ErrorRaise(ERR_SCHEME, caller.line, caller.file, nullptr);
    if (block < m_userBlocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const u32 k = block - m_userBlocks;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", int(k));
    const bool small = m_page_size == kSmallMainWords;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = small ? SixBlockSmallPage(k, page, s) : SixBlockLargePage(k, page, s);
}

u8* BBMgr_GBBMBase::Doubled(const u8* page, int s) {
    u8* out = m_assemblyPage[s];
    std::memcpy(out, page, m_page_bytes);
    std::memcpy(out + GbbmPages::kSectorBytes, page, GbbmPages::kSectorBytes);
    return out;
}

u8* BBMgr_GBBMBase::SixBlockSmallPage(u32 k, u32 page, int s) {
    return k == kRba3 || k == kTop1 ? SmallControlPage(k == kTop1, page, s) : m_blankPage;
}

u8* BBMgr_GBBMBase::SmallControlPage(bool top, u32 page, int s) {
    u8* pcb = m_kindPage[top ? kLockedPcb : kUnlockedPcb][s];
    u8* table = m_kindPage[top ? kLockedTable : kUnlockedTable][s];
    u8* second = top ? m_kindPage[kPartitionPage][s] : m_blankPage;
    if (m_dev_word_size == 1) return page < 2 ? pcb : page < 4 ? second : table;
    if (page == 0) return Doubled(pcb, s);
    if (page == 1) return top ? Doubled(second, s) : m_blankPage;
    return page < 4 ? Doubled(table, s) : m_blankPage;
}

u8* BBMgr_GBBMBase::SixBlockLargePage(u32 k, u32 page, int s) {
    if ((k != kRba3 && k != kTop1) || page >= 2) return m_blankPage;
    const bool top = k == kTop1;
    if (page == 1) return LargeTablePage(s, top);
    if (!top) return LargePcbPage(s, false, nullptr);
    const u8* pcb = m_kindPage[kLockedPcb][s];
    const u8* parti = m_kindPage[kPartitionPage][s];
    const u8* sectors[4] = {pcb, pcb, parti, parti};
    const u8* spares[4] = {SpareOf(pcb), SpareOf(pcb), SpareOf(parti), SpareOf(parti)};
    return Assemble(s, sectors, spares, nullptr);
}
