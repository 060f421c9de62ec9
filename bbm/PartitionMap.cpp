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

const char* PartitionMap::LayoutProblem(const Layout& layout) {
    for (int j = 0; j < layout.count; ++j) {
        if (!layout.Used(j)) continue;
        s64 range = s64(layout.end[j]) - s64(layout.start[j]) + 1;
        if (s64(layout.length[j]) > range) return "Partition Length is invalid value.";
        int previous = layout.PreviousUsed(j);
        if (previous >= 0 && layout.start[j] <= layout.end[previous])
            return "Partition Start Address is invalid value.";
    }
    return nullptr;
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
    }
}
