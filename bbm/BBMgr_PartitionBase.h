// What the multiple-partition schemes on BBMgr_Qualcomm hold in common: the
// partition fields read from the "QMP Partition N Start/End/Length" settings,
// the per-socket block maps built from them at every power-up, the mark-code
// table they hand the engine, and the operations that only read these.
//
// Not a scheme of its own (it registers nothing and writes no destructor
// trace). The schemes keep what sets them apart: how they check the layout,
// which image blocks they select for programming, their mark-code table,
// their shortage line and the file name their errors carry; they pass those
// to the helpers below.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMap.h"
#include "SocketBuffers.h"

class BBMgr_PartitionBase : public BBMgr_Qualcomm {
public:
    // The BBMgr_Qualcomm constructor; the block maps and the mark-code table
    // start absent.
    BBMgr_PartitionBase(const BB_SCHEME_PARAMS& params, u32 markOffset);
    // Returns the block maps and the mark-code table to the host.
    ~BBMgr_PartitionBase() override;

    // Socket s gets entry `logical` of its block map; all ones for an image
    // block outside every partition.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // Every device block; the host's program selection decides which are written.
    u32 NumBlocksProgGet() override;
    u16* GetSpecialBBmark() override;
    // The base checks, then MapBlocks when a socket is left.
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;

    // Rebuilds the block maps from this power-up's lists (each scheme's own
    // shortage line).
    virtual void MapBlocks() = 0;

    bool IsPartitionUsed(u32 j);

    // Declared order fixed: derived schemes and their families rely on it.
    u32 m_PartStart[PartitionMap::kMaxPartitions];  // all ones = partition unused
    u32 m_PartEnd[PartitionMap::kMaxPartitions];    // last device block, inclusive
    u32 m_PartLength[PartitionMap::kMaxPartitions];  // image blocks of data
    u32 m_PartSize[PartitionMap::kMaxPartitions];    // End - Start + 1
    u32 m_PartBadBlocks[MAX_SOCKETS][PartitionMap::kMaxPartitions];
    u16* m_SpecialBBmark_p;
    u32 m_PartGap[PartitionMap::kMaxPartitions];  // image blocks deselected before partition j
    SocketBuffers<u32> m_BlockMap;                 // logical block -> device block, per socket
    const char* m_PartLengthName[PartitionMap::kMaxPartitions];
    const char* m_PartStartName[PartitionMap::kMaxPartitions];
    const char* m_PartEndName[PartitionMap::kMaxPartitions];

protected:
    PartitionMap::Layout LayoutGet() const;

    // The common first part of a partition scheme's Initialize: the base
    // Initialize, the 48 partition settings (names with `prefix`, see
    // ReadPartitionSettings), the refusal of layouts that would wrap, the gap
    // deselection and the block maps; errors at `caller`.
    // `order` as for RefuseWrappingLayout.
    void InitializePartitions(const char* prefix, bool deselectTail, bool commit, SourcePlace caller,
                              PartitionMap::Order order = PartitionMap::Order::kAfterData);
    // Reads the 48 partition settings (all required: a missing one is raised
    // at `missing`) and refuses an End beyond the device (at `caller`). With
    // `prefix` the names are "<prefix> Partition N Start/End/Length".
    void ReadPartitionSettings(SourcePlace missing, SourcePlace caller, const char* prefix = nullptr);
    // Takes every image block outside the used partitions' data out of
    // programming, from the last partition down: the gap before each used
    // partition, and the blocks after the last used one's data; with
    // `deselectTail` also those after partition 16's data. A commit after
    // each partition index when `commit`.
    void DeselectGaps(bool deselectTail, bool commit);
    // The mark-code table by the common rule, `entries` codes with the end
    // code last: the erased code at word 0 (and word 5 on 512-byte main
    // areas), with "Special BB Mark Valid" also at "Bad Block Marker Offset"
    // (refused at or beyond the end code), on 16-bit devices narrowed to one
    // byte by "Bad Block Mark Masks". Built once; the settings are read then.
    void BuildBaseMarkTable(u32 entries, SourcePlace caller);
    // A mark-code table of fixed contents, in the 8- or 16-bit form.
    struct FixedMarkTable {
        const u16* codes8;
        u32 count8;
        const u16* codes16;
        u32 count16;
    };
    void BuildFixedMarkTable(const FixedMarkTable& table, SourcePlace caller);
    // Refuses layouts whose gap and range arithmetic would wrap: a Length
    // beyond its range, or a Start before the previous used partition's data
    // end (with kAnyOrder, see PartitionMap::Order). Ranges that overlap in
    // their reserve blocks are served; the mapping fails a socket on which
    // two partitions' data meet.
    void RefuseWrappingLayout(SourcePlace caller, PartitionMap::Order order = PartitionMap::Order::kAfterData);
    // One block map per socket, `m_dev_blocks` entries each, kept across
    // Initialize calls.
    void AllocateBlockMaps(SourcePlace caller);
    // Rebuilds the block maps from this power-up's lists; `shortageFormat`
    // (partition index, socket number) is the event-log line of a socket
    // with too many bad blocks in a partition.
    void MapPartitionBlocks(const char* shortageFormat, SourcePlace caller);
    // The same for `layout` (this scheme's partitions, or the first of them).
    void MapLayout(const PartitionMap::Layout& layout, const char* shortageFormat, SourcePlace caller);
    // A table of `entries` codes, all IGNORE but the END code last, from the
    // host; null when the host has none or `entries` < 2.
    u16* AllocateMarkTable(u32 entries);
    // The mark code of an erased mark position on this device's width: the
    // low-order byte on 8-bit devices, the whole word on 16-bit ones.
    u16 ErasedMarkCode(SourcePlace caller);
};
