#include "PartitionMap.h"

#include "ModuleNames.h"

#include <cstdio>

#include "LM_Phapi.h"

namespace {

struct NameTable {
    char name[PartitionMap::kMaxPartitions][40];
    explicit NameTable(const char* kind) {
        for (int j = 0; j < PartitionMap::kMaxPartitions; ++j)
            std::snprintf(name[j], sizeof name[j], "QMP Partition %d %s", j + 1, kind);
    }
};

}  // namespace

const char* PartitionMap::StartName(int j) {
    static const NameTable names("Start");
    return names.name[j];
}

const char* PartitionMap::EndName(int j) {
    static const NameTable names("End");
    return names.name[j];
}

const char* PartitionMap::LengthName(int j) {
    static const NameTable names("Length");
    return names.name[j];
}

int PartitionMap::Layout::PreviousUsed(int j) const {
    for (int k = j - 1; k >= 0; --k)
        if (Used(k)) return k;
    return -1;
}

bool PartitionMap::Layout::AnyUsedAfter(int j) const {
    for (int k = j + 1; k < count; ++k)
        if (Used(k)) return true;
    return false;
}

const char* PartitionMap::LayoutProblem(const Layout& layout, Order order) {
    for (int j = 0; j < layout.count; ++j) {
        if (!layout.Used(j)) continue;
        s64 range = s64(layout.end[j]) - s64(layout.start[j]) + 1;
        if (s64(layout.length[j]) > range) return "Partition Length is invalid value.";
        if (order == Order::kAnyOrder) {
            if (OverlapsAnEarlierPartition(layout, j)) return "Partition Start Address is invalid value.";
            continue;
        }
        int previous = layout.PreviousUsed(j);
        if (previous < 0) continue;
        const u64 earliest = order == Order::kNoOverlap ? u64(layout.end[previous]) + 1 : layout.DataEnd(previous);
        if (layout.start[j] < earliest) return "Partition Start Address is invalid value.";
    }
    return nullptr;
}

// Partition j against every used partition i before it: the lower one's
// data must end at or before the higher one's Start, and where the ranges
// overlap the lower one must be i (the block maps are built in index order,
// so a later range may only cover an earlier one's reserve).
bool PartitionMap::OverlapsAnEarlierPartition(const Layout& layout, int j) {
    for (int i = 0; i < j; ++i) {
        if (!layout.Used(i)) continue;
        const bool iLower = layout.start[i] < layout.start[j];
        const int low = iLower ? i : j, high = iLower ? j : i;
        if (layout.DataEnd(low) > layout.start[high]) return true;
        if (!iLower && layout.end[low] >= layout.start[high]) return true;
    }
    return false;
}

// Both runs of selected blocks are mapped in ascending order by one walk
// each, so a shared device block is found by stepping through both at once.
u32 PartitionMap::SharedBlock(BadBlockMgr& scheme, const u32* map, u32 a0, u32 a1, u32 b0, u32 b1) {
    auto selected = [&](u32 logical) { return scheme.m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical) != 0; };
    auto nextSelected = [&](u64 logical, u64 last) {
        while (logical <= last && !selected(u32(logical))) ++logical;
        return logical;
    };
    u64 a = nextSelected(a0, a1), b = nextSelected(b0, b1);
    while (a <= a1 && b <= b1) {
        const u32 pa = map[a], pb = map[b];
        if (pa == kNoBlock) {
            a = nextSelected(a + 1, a1);
        } else if (pb == kNoBlock) {
            b = nextSelected(b + 1, b1);
        } else if (pa == pb) {
            return pa;
        } else if (pa < pb) {
            a = nextSelected(a + 1, a1);
        } else {
            b = nextSelected(b + 1, b1);
        }
    }
    return kNoBlock;
}

bool PartitionMap::FailSharedBlocks(BadBlockMgr& scheme, const Layout& layout, int s, const u32* map) {
    for (int i = 0; i < layout.count; ++i) {
        if (!layout.Used(i)) continue;
        for (int j = i + 1; j < layout.count; ++j) {
            if (!layout.Used(j) || layout.start[j] > layout.end[i] || layout.start[j] <= layout.start[i]) continue;
            // Partition i's own logical blocks end where partition j's begin.
            const u32 shared = SharedBlock(scheme, map, layout.start[i], layout.start[j] - 1, layout.start[j],
                                           layout.end[j]);
            if (shared == kNoBlock) continue;
            // Nor does one the list checks failed already.
            if (!((::ActiveDUTMaskGet() >> s) & 1)) return false;
            char line[100];
            std::snprintf(line, sizeof line, kSharedBlockLine, i, j, unsigned(shared),
                          int(BadBlockMgr::SocketNumChange(s + 1)));
            scheme.m_api_p->EventLogPost(line);
            scheme.m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
            return true;
        }
    }
    return false;
}

bool PartitionMap::Listed(const BadBlockMgr& scheme, int socket, u32 block) {
    const BadBlockMgr::BadBlkTable* list = scheme.m_bb_table[socket];
    const u32 listed = list ? scheme.m_bb_listed[socket] : 0;
    for (u32 k = 0; k < listed; ++k)
        if (list[k].blk_num == block) return true;
    return false;
}

void PartitionMap::MapBlocks(BadBlockMgr& scheme, const Layout& layout, u32* const maps[MAX_SOCKETS],
                             u32 mapEntries, u32* const partBad[MAX_SOCKETS], const char* shortageFormat,
                             SourcePlace caller, const MapOptions& options) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32* map = maps[s];
        if (!map) continue;
        for (u32 b = 0; b < mapEntries; ++b) map[b] = kNoBlock;
        for (int j = 0; j < layout.count; ++j) partBad[s][j] = 0;

        const BadBlockMgr::BadBlkTable* list = scheme.m_bb_table[s];
        const u32 listed = list ? scheme.m_bb_listed[s] : 0;
        bool failed = false;
        for (int j = options.firstPartition; j < layout.count; ++j) {
            if (!layout.Used(j)) continue;
            const u32 start = layout.start[j], end = layout.end[j];
            const u32 bad = scheme.ListedInRange(s, start, end);
            partBad[s][j] = bad;
            if (bad > layout.size[j] - layout.length[j]) {
                char line[100];
                std::snprintf(line, sizeof line, shortageFormat, j, int(BadBlockMgr::SocketNumChange(s + 1)));
                scheme.m_api_p->EventLogPost(line);
                scheme.m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
                failed = true;
            }
            if (end >= scheme.m_dev_blocks || end >= mapEntries)
                ExcErrorMsg(ERR_ASSERT, caller.line, caller.file, "assert failed: endPart<m_dev_blocks");
            if (s32(start) < 0) ExcErrorMsg(ERR_ASSERT, caller.line, caller.file, "assert failed: logBlock>=0");

            u32 k = 0;
            while (k < listed && list[k].blk_num < start) ++k;
            // Below Start (a data offset) nothing is bad; the walk wraps
            // nowhere: the map entry of a logical block below the offset is
            // never asked for, because such blocks are not selected.
            u32 physical = start - options.offsetBlocks;
            for (u32 logical = start; logical <= end; ++logical) {
                if (options.skipAnyListed) {
                    while (physical < scheme.m_dev_blocks && Listed(scheme, s, physical)) ++physical;
                } else {
                    while (k < listed && list[k].blk_num == physical) {
                        ++physical;
                        ++k;
                    }
                }
                map[logical] = physical++;
            }
        }
        // A socket already failed for a shortage gets no second line.
        if (!failed) FailSharedBlocks(scheme, layout, s, map);
    }
}
