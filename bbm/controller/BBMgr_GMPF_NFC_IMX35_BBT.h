// Scheme "Generic MPF NFC BBT ECC": up to 16 partitions from the "QMP
// Partition N" settings, each skipping the socket's bad blocks from its
// Start. With "BBT Enabled" 0 the last partition holds the controller's
// bad-block tables: page 0 of logical block D - 1 (the main table, sent to
// the highest good block of the partition) and of D - 2 (the mirror, on its
// own block) carry the socket's two-bit map with Reed-Solomon check bytes
// per sector. At power-up the scheme reads page 0 of the four top blocks
// and takes the bad blocks from a main table found there.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "HostBuffer.h"
#include "ImxNfcTablePage.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_GMPF_NFC_IMX35_BBT, BBMgr_PartitionBase)

    static constexpr u32 kTableSearchBlocks = 4;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_PartitionBase::BlockNumTranslate;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    u32 GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;
    void MapBlocks() override;

    // The partition table and the mapped blocks of socket s, for the event
    // log, where the scheme posts them.
    void PrintPartitionTable(int s, u32 k);
    void PrintMappedBlocks(int s);

    // The table page's check code: the sector code of the controller.
    virtual const ImxNfcTablePage::CheckCode& TableCheckCode() const;
    // The scheme's name in its search lines.
    virtual const char* NotePrefix() const { return "GMPF_NFC_BBT_ECC"; }
    // Whether page 0 of the two top blocks gets its line when no table is
    // written.
    virtual bool PostsPageLineWithoutTable() const { return true; }

    SocketBuffers<u8> m_TablePage_p;
    s32 m_TableFoundIndex = -1;
    HostBuffer<u8> m_TableBadInfo_p;
    u32 m_TableFoundBlock[MAX_SOCKETS] = {};
    u32 m_PartCount = 0;
    u32 m_BbtEnabled = 0;
    u32 m_DebugLevel = 1;

protected:
    // The scheme's own settings, read before the base Initialize.
    virtual void ReadSchemeSettings();
    // Whether the partition table and mapped-block lines are posted.
    virtual bool PostsPartitionLines() const { return true; }
    // The logical block selected for rewriting when a table read from a
    // device marks its own block `own` bad.
    virtual u32 TableBlockToRewrite(u32 own) const;
    // One optional line of the table search and the table pages, `level`
    // the debug level from which it is posted; a scheme without a debug
    // level writes these lines to the developer trace instead.
    void Note(u32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual void PostNote(u32 level, const char* line);
    // The line of a block added to a table page (socket number, D - block,
    // bad block, byte position, new byte value, pair).
    virtual const char* AddedBlockFormat() const;

    // The family's own spelling of the width refusal.
    static constexpr const char* kWidthMessageNither = "device data width specified nither 16 nor 8!?";

    u32 LastPartition() const { return m_PartCount - 1; }
    // Counts the used partitions and refuses layouts the maps cannot hold
    // (at `caller`; a Length beyond its range with `lengthMessage`, unless
    // that is null).
    void CheckPartitions(SourcePlace caller, const char* lengthMessage);
    void AllocateBuffers(SourcePlace caller);
    // The family's mark-code list, built once: the erased code at word 5 on
    // 8-bit devices with 512-byte main areas and at word 0 otherwise (16-bit
    // devices with 256-word pages at both), plus the marker offset's word.
    void BuildMarkCodes(SourcePlace caller);
    void FailSocket(int s, u32 address, u32 detail);
    // Skip-maps partitions 0 .. count - 1 on every socket (`shortageFormat`
    // the line of a socket short of blocks).
    void MapPartitions(u32 count, const char* shortageFormat, SourcePlace caller);
    // Sends the main table (logical D - 1) to the last partition's highest
    // good block on socket s and returns it; kNoBlock when the socket failed.
    u32 MapMainTable(int s);
    // The "Too many bad" line (`format`: bad count, partition, socket number)
    // and the socket's failure.
    void FailTooManyBad(int s, const char* format);
    // The highest block at or below `from` not listed bad on socket s; -1
    // when there is none.
    s64 HighestGoodBlock(int s, s64 from) const;
    // Whether a programmed data block of a partition before the last one
    // maps to `device` on socket s.
    bool HoldsPartitionData(int s, u32 device) const;
    // The line and the failure of a socket without a free good block for the
    // table block `logical`.
    void FailNoTableBlock(int s, u32 logical);
    // The line and the failure of a socket that has no free good block for
    // the data block `logical`.
    void FailDataBlock(int s, u32 logical);
    // Fails socket s, with its line, when it has bad blocks the table page
    // cannot mark (those from `mapBlocks` up); false when it has none.
    bool FailsBadBlockBeyondMap(int s, u32 mapBlocks = ImxNfcTablePage::kMaxBlocks);
    // Whether the job writes a table page: logical D - 1 or D - 2 selected.
    bool WritesTablePage() const;
    // The socket's table page for logical `block` (main at D - 1, else mirror).
    void BuildTablePage(int s, u32 block, SourcePlace caller);
    void PostCheckBytes(const char* name, const u8* at);

private:
    bool HasTablePartition() const { return m_BbtEnabled == 0; }
    void SelectBlocks();
    void MapTablePartition(int s);
    // The line (`format`: block D - 2, socket number) and the failure of a
    // socket that cannot hold the mirror table.
    void FailMirror(int s, const char* format);
};
