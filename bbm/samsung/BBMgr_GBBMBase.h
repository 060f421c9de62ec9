// What the reserved-block (GBBM) schemes share: the image sits in a user
// area from the UBA start, every bad block of the locked area (below the
// unlocked area start) is replaced from the top of the device downwards and
// every bad block of the unlocked area from the RBA start upwards, and each
// socket carries control blocks (the lowest good RBA blocks and the highest
// good blocks of the device) holding pool control pages, the two remap
// tables and, for some members, a partition page.
//
// Not a scheme of its own: it registers nothing. A member states its layout
// in a GbbmLayout record, names the blocks its PCB pages point at, serves its
// pages and its Initialize; the frame answers the engine's other operations
// (translation, page build, page service) and raises their errors at its own
// place.
#pragma once

#include "BadBlockMgr.h"
#include "GbbmPages.h"
#include "HostBuffer.h"
#include "SocketBuffers.h"

// How a member of the family differs in its control blocks, tables and spare bytes.
struct GbbmLayout {
    enum Small16Spare {
        Small16AllOnes,      // 512 main words on a 16-bit device: spare all 0xFF
        Small16MarksAt5And21,// 0xFE at spare bytes 5 and 21
        Small16AsEightBit,   // the 8-bit form with address and code
    };
    u32 rbaControlBlocks;   // 2 or 4 lowest good blocks from the RBA start
    u32 topControlBlocks;   // 1 or 2 highest good blocks of the device
    u32 lockedAreaFirst;    // listed blocks below it are skipped, not replaced
    u32 tableSectors;       // 1 or 4 remap sectors per table page
    u32 tableLimit;         // listed bad blocks a socket may have
    const u8* kinds;        // page kinds built, in order
    u32 kindCount;
    Small16Spare small16;
    GbbmPages::LargeSpareCode largeCode;
    bool largeKindsUpTo4;   // 2048-byte pages: only kinds 0 to 4 have a spare form
    bool readsControlBlocks;// the read job covers the control blocks, not only the user blocks
    bool secondUpcb;        // three blocks: RBA block 2 carries a second unlocked PCB
};

class BBMgr_GBBMBase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    // Page kinds; the kind also selects the spare form.
    enum PageKind : u8 {
        kUnlockedPcb = 0,
        kPartitionPage = 1,
        kLockedPcb = 2,
        kUnlockedTable = 3,
        kLockedTable = 4,
        kKind5 = 5,
        kEpiaPage = 6,
        kPageKinds = 7,
    };

    // Builds every socket's page buffers from this power-up's lists (the
    // partition entries first); true = no socket left.
    virtual bool PCBBufferGenerate();
    // Chooses each socket's control blocks and the replacement of each listed
    // block (kept in its entry's aux); true = stop.
    virtual bool CalculateReplacementBlks();

    // User blocks (their replacements), then the control blocks.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // User blocks, then the control blocks.
    u32 NumBlocksProgGet() override;
    // The user blocks, or with them the control blocks (the layout says).
    u32 NumBlocksReadGet() override;
    // User pages from the image; control pages per socket from the buffers
    // built at power-up (the three- or six-block form of the layout).
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // The base's list checks, then the page buffers.
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    // Control blocks carry their spare area whatever the spare setting.
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;

    // Declared order fixed: members of the family rely on it.
    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_UnlockedAreaStartBlk;
    u32 m_usUBAStartNo;
    u32 m_userBlocks;  // image blocks - UBA start - RBA size
    u32 m_rbaControlBlk[MAX_SOCKETS][4];
    u32 m_topControlBlk[MAX_SOCKETS][2];
    SocketBuffers<u8> m_kindPage[kPageKinds];
    HostBuffer<u8> m_blankPage;
    SocketBuffers<u8> m_assemblyPage;
    GbbmPages::PartitionEntry m_partitionEntries[GbbmPages::kMaxPartitionEntries];
    u32 m_partitionCount;
    // The partition settings as read; the page's entries come from them.
    GbbmPages::PartitionEntry m_partitionSettings[GbbmPages::kMaxPartitionEntries];
    u32 m_partitionsRead;

protected:
    virtual const GbbmLayout& Layout() const = 0;
    // The partition page's entries, from the partitions read; called by
    // PCBBufferGenerate before the pages are built. None by default.
    virtual void BuildPartitionEntries() {}
    // The block that the PCB page of `kind` names on socket `s`; in the
    // three-block members the unlocked PCB names RBA block 2 and the locked
    // PCB its own (top) block.
    virtual u32 PcbNamedBlock(u32 kind, int s);
    // Writes the main bytes of a page kind into its 0xFF-filled buffer; the
    // frame builds kinds 0 to 4, a member overrides for its own kinds.
    virtual void BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller);

    // Control blocks in logical order: RBA blocks, then top blocks.
    u32 ControlBlockCount() const;
    u32 ControlBlock(u32 k, int s) const;

    // The settings of the three-block family member, read and checked as its
    // Initialize does: the unlocked start and RBA size first (the RBA size
    // sets the bad-block limit before the base's Initialize sizes the lists),
    // then the base's Initialize and the buffers, then the rest and the
    // layout checks. Settings a member adds are read after it returns.
    // Members without the OS settings pass `readOsSettings` false.
    void ReadAndCheckSettings(SourcePlace caller, bool readOsSettings = true);
    // Sets the bad-block limit from the RBA size (refusing an RBA that cannot
    // hold the control blocks), runs the base's Initialize and allocates the
    // page buffers.
    void LimitListsAndAllocate(SourcePlace caller);
    // Refuses a page geometry with no spare form or page assembly: 256 main
    // words "Under development.", others "Not defined spare area.".
    void RefuseUnservedPageSize(SourcePlace caller);
    // Host program and erase selection of the control blocks, committed.
    void SelectControlBlocks();
    // 8-bit 2048-byte pages have no control page form in the three-block
    // members: "Under development." for a program job once its settings are
    // read and checked (nothing is written yet), and in any other job when a
    // control page is asked for (`block` a control block). Erase, blank
    // check and read jobs ask for none.
    bool HasNoControlPageForm() const { return m_page_size == 2048; }
    void RefuseProgramJobWithoutControlPages(SourcePlace caller);
    void RefuseControlPageWithoutForm(u32 block, SourcePlace caller);

    // The replacement calculation of every socket. Error 552 "RBA table
    // overflow" when the two fronts meet.
    bool CalculateReplacements(SourcePlace caller);
    // The page-building frame: replacements, then per socket the table
    // limit check and every page kind with its spare bytes and word order.
    bool GeneratePages(SourcePlace caller);
    // Logical block -> device block on each socket: control blocks, or the
    // user block (UBA start + logical) or its replacement.
    void TranslateBlock(u32 logical, u32 physical[MAX_SOCKETS], SourcePlace caller);

    // Whether this page of the logical block is a control block, and which.
    bool IsControlBlock(u32 logical) const { return logical >= m_userBlocks && logical < NumBlocksProgGetConst(); }
    u32 NumBlocksProgGetConst() const { return m_userBlocks + ControlBlockCount(); }

    // Main bytes and spare bytes of a page kind, for the form of this geometry.
    void WriteSpare(u32 kind, u8* page, SourcePlace caller);
    // True when page buffers carry their 16-bit words with the bytes exchanged.
    bool SwapsWords();
    // A u16 written into a page buffer in the buffer's byte order.
    void PutPageU16(u8* at, u16 value);
    // A 2048-byte control page: sectors and spare pieces by position; a null
    // source is 0xFF. `tableHead` (when set) copies its first four bytes into
    // the two last sectors, as the table pages of large pages carry them.
    u8* Assemble(int s, const u8* const sectors[4], const u8* const spares[4], const u8* tableHead);
    const u8* SpareOf(const u8* page) const { return page + m_main_bytes; }
    // Page `page` of control block k of a three-block member on 512 main
    // words: RBA block 1 ULOCKPCH (pages 0, 1), blank (2, 3), unlocked table;
    // RBA block 2 blank; top block LOCKPCHD, `imagePage` (2, 3), locked table.
    u8* ThreeBlockSmallPage(u32 k, u32 page, int s, u8* imagePage);
    // A page of a three-block member: user pages from the image, control
    // pages per socket (512 main words as ThreeBlockSmallPage; 2048-byte
    // pages assembled). `secondUpcb`: RBA block 2 carries a copy of the
    // unlocked PCB page that names RBA block 1, with the image's upper
    // sectors as RBA block 1 has them; otherwise it stays blank.
    void ServeThreeBlockPage(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window,
                             bool secondUpcb, SourcePlace caller);
    // The page whose upper sectors fill the locked PCB's large page: the
    // image's page 0 of the top block.
    virtual u8* LockedPcbSourcePage(u32 block, ImagePageInfo& window);
    // Page 1 of a large control block: the table twice, blank sectors that
    // carry the table's first four bytes, the table's spare piece four times.
    u8* LargeTablePage(int s, bool locked);
    // Page 0 of a large control block: the PCB page twice, then sectors and
    // spare pieces 2 and 3 of `source` (blank when null).
    u8* LargePcbPage(int s, bool locked, const u8* source);
    // The image page of a logical block, as the base serves it.
    u8* ImagePageOf(u32 block, u32 page, ImagePageInfo& window);
    // Remap sectors a served table page carries: one on 512-main-word pages
    // (a small page holds one sector), else the layout's count; the table
    // limit shrinks with them, so no listed block is left out of a table.
    u32 TableSectors() const;
    u32 TableLimit() const;
    bool IsListed(int s, u32 block) const;

    // ---- partition page members ----
    // Reads "Partition N ID", "... Attribute", "... Start", "... Length" for
    // N = 1 .. count, each required.
    void ReadPartitionSettings(u32 count, SourcePlace caller);
    // Reads partitions until the first missing setting, which ends the list
    // (posting the count and the last partition read); `traceEach` writes a
    // trace line per partition. Answers the count.
    u32 ReadPartitionListUntilMissing(bool traceEach);
    // The page's entry count from the partitions read: one more than the
    // partitions with a nonzero start, never more than were read (an entry
    // past them would be one that was never set).
    u32 EntryCountFromStarts() const;
    // The first `count` partitions as page entries; their starts and lengths
    // become blocks when "Partition Table Format start size" is nonzero.
    void ConvertPartitionEntries(u32 count, SourcePlace caller);
    // Copies the first `count` partitions unchanged.
    void CopyPartitionEntries(u32 count);

    // ---- six-block members ----
    enum SixBlockControl : u32 { kRba1, kRba2, kRba3, kRba4, kTop1, kTop2 };
    // The six-block page of `block`: user pages from the image, control
    // pages per socket (512 main words from SixBlockSmallPage, 2048-byte
    // pages from SixBlockLargePage). Error 40 past the control blocks.
    void ServeSixBlockPage(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window,
                           SourcePlace caller);
    // RBA block 3: unlocked PCB, blank, unlocked table; top block 1: locked
    // PCB, partition page, locked table; on 16-bit devices each doubled, one
    // page each. Other control blocks blank.
    u8* SixBlockSmallPage(u32 k, u32 page, int s);
    // The unlocked (or, `top`, the locked) control block's page on 512 main
    // words: PCB page (pages 0, 1), blank or the partition page (2, 3), the
    // table; on 16-bit devices PCB, blank or partition page, table (2, 3),
    // each doubled, then blank.
    u8* SmallControlPage(bool top, u32 page, int s);
    // Page 0: the PCB page twice (top block 1: then the partition page
    // twice), page 1: the table page; with their own spare pieces.
    virtual u8* SixBlockLargePage(u32 k, u32 page, int s);
    // The page buffer with bytes 512 to 1023 replaced by its sector image,
    // in the socket's assembly page.
    u8* Doubled(const u8* page, int s);

private:
    void AllocatePage(HostBuffer<u8>& page, SourcePlace caller);
    void AllocatePages(SocketBuffers<u8>& pages, SourcePlace caller);
    void AllocateBuffers(SourcePlace caller);
    void CheckLayout(SourcePlace caller);
    // Replacement calculation of one socket, with the fronts as signed values
    // so that a front can never wrap.
    void CalculateSocket(int s, SourcePlace caller);
    void BuildTable(int s, u8* page, bool unlocked);
    bool TooManyForTables(int s, bool& noSocketLeft);
};
