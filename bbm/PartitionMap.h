// The partition layout that the multiple-partition schemes read from the
// "QMP Partition N Start/End/Length" settings, and the block-map walk they
// share. A partition is a range [Start, End] of device blocks whose first
// Length image blocks hold data, written to the range's first Length good
// blocks of each socket; the rest of the range is reserve for bad blocks.
#pragma once

#include "BadBlockMgr.h"

class PartitionMap {
public:
    static constexpr u32 kUnused = 0xFFFFFFFF;  // Start of a partition not in use
    static constexpr int kMaxPartitions = 16;

    // Setting names of partition index j (0-15), numbered j + 1.
    static const char* StartName(int j);
    static const char* EndName(int j);
    static const char* LengthName(int j);

    // A scheme's partition arrays, `count` entries each.
    struct Layout {
        const u32* start;
        const u32* end;
        const u32* length;
        const u32* size;  // End - Start + 1
        int count;

        bool Used(int j) const { return start[j] != kUnused; }
        // First block after partition j's data.
        u64 DataEnd(int j) const { return u64(start[j]) + length[j]; }
        // The last used partition before j, or -1.
        int PreviousUsed(int j) const;
        bool AnyUsedAfter(int j) const;
    };

    // How the used partitions must follow each other: with kNoOverlap each
    // Start lies beyond the previous used partition's End; with kAfterData
    // only at or beyond its data end (Start + Length), so that device ranges
    // may overlap in their reserve blocks. kAnyOrder (schemes that select
    // each partition's data themselves, with no gaps to count) takes the
    // partitions in any order of blocks; only where two ranges overlap must
    // the one starting lower come first, and no partition's data may reach
    // the next one's Start.
    enum class Order { kNoOverlap, kAfterData, kAnyOrder };
    // Null when the used partitions follow each other so, each Length within
    // its range; otherwise the message to refuse the settings with. Other
    // settings would make the gap and range arithmetic wrap, or give one
    // image block to two partitions.
    static const char* LayoutProblem(const Layout& layout, Order order = Order::kNoOverlap);

    // Rebuilds every socket's block map (`mapEntries` words each, all ones =
    // no device block): logical blocks Start..End of each used partition go to
    // the range's good blocks in order. A socket with more bad blocks in a
    // partition than its reserve gets the event-log line `shortageFormat`
    // (partition index, socket number) and is failed; the others go on.
    // Where device ranges overlap, a socket whose bad blocks push a
    // partition's selected data onto a block that a later partition's
    // selected data also takes is failed too (kSharedBlockLine).
    // `partBad[s]` (layout.count entries) receives socket s's listed bad
    // blocks per partition.
    // The walk stops at the socket's listed count, never at unused list slots.
    // With `options`: image blocks shifted by a data offset (logical block L
    // of a partition goes to device block L - offset, and bad blocks are
    // passed over from Start on), partitions below `firstPartition` left to
    // the caller, and every device block found anywhere in the socket's list
    // passed over (not only those at or above Start).
    struct MapOptions {
        u32 offsetBlocks = 0;
        int firstPartition = 0;
        bool skipAnyListed = false;
    };
    static void MapBlocks(BadBlockMgr& scheme, const Layout& layout, u32* const maps[MAX_SOCKETS], u32 mapEntries,
                          u32* const partBad[MAX_SOCKETS], const char* shortageFormat, SourcePlace caller,
                          const MapOptions& options);
    static void MapBlocks(BadBlockMgr& scheme, const Layout& layout, u32* const maps[MAX_SOCKETS], u32 mapEntries,
                          u32* const partBad[MAX_SOCKETS], const char* shortageFormat, SourcePlace caller) {
        MapBlocks(scheme, layout, maps, mapEntries, partBad, shortageFormat, caller, MapOptions());
    }
    // The event-log line of a socket on which two partitions' data would
    // share a device block: both partition indices, the block, the socket
    // number.
    static constexpr const char* kSharedBlockLine = "Partitions %d and %d would share block %u on DUT%d \n";
    // True when `block` is in socket s's bad-block list.
    static bool Listed(const BadBlockMgr& scheme, int socket, u32 block);

private:
    static bool OverlapsAnEarlierPartition(const Layout& layout, int j);
    // The first device block that selected logical blocks of both [a0, a1]
    // and [b0, b1] are mapped to on `map`, or kNoBlock.
    static u32 SharedBlock(BadBlockMgr& scheme, const u32* map, u32 a0, u32 a1, u32 b0, u32 b1);
    // Fails socket s when two partitions' selected data share a device
    // block on it; true when it did.
    static bool FailSharedBlocks(BadBlockMgr& scheme, const Layout& layout, int s, const u32* map);
};
