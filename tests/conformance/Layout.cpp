#include "Layout.h"

#include <algorithm>

#include "JobOptions.h"

namespace conformance {
namespace {

constexpr u32 kUnused = 0xFFFFFFFFu;
constexpr u32 kPartitionRows = 16;

bool IsBad(const std::vector<u32>& bad, u32 block) { return std::binary_search(bad.begin(), bad.end(), block); }

u32 BadWithin(const std::vector<u32>& bad, u32 first, u32 last) {
    return u32(std::count_if(bad.begin(), bad.end(), [&](u32 b) { return b >= first && b <= last; }));
}

bool NoWords(std::istream& words, SchemeRules&, std::string& error) {
    std::string extra;
    if (!(words >> extra)) return true;
    error = "this placement takes no values";
    return false;
}

bool NothingMore(SchemeRules&, std::string&) { return true; }

std::vector<BadZone> NoZones(const SchemeRules&, u32) { return {}; }

std::vector<std::vector<BadZone>> NoBeyondSets(const SchemeRules&, u32) { return {}; }

// ---- one-to-one: device block b, bad or not

void PlaceOneToOne(SocketLayout& layout, const SchemeRules&, const std::vector<u32>&, u32 imageBlocks,
                   HostSelection selection) {
    for (u32 b = 0; b < imageBlocks; ++b)
        if (selection.Has(b)) layout.target[b] = b;
}

// ---- skip: the (b + 1)-th good block from block 0

void PlaceSkipping(SocketLayout& layout, const SchemeRules&, const std::vector<u32>& bad, u32 imageBlocks,
                   HostSelection selection) {
    for (u32 b = 0; b < imageBlocks; ++b)
        if (selection.Has(b)) layout.target[b] = NthGoodBlock(bad, 0, b);
}

// ---- partitions: "QMP Partition N Start/End/Length"; data blocks skip within their range

// The rows in use, as partition-settings names them: from the first row's
// number, as many as "<prefix> Max Partitions" says when rows count from 0.
u32 PartitionRowCount(const SchemeRules& rules) {
    auto max = rules.settings.find(rules.partitionPrefix + " Max Partitions");
    if (rules.partitionFirstRow == 0 && max != rules.settings.end()) return std::min<u32>(max->second, kPartitionRows);
    return kPartitionRows;
}

// The partitions the settings give, as the multiple-partition schemes read
// them: row N is in use when its Start is not all ones.
bool ReadPartitions(SchemeRules& rules, std::string& error) {
    const u32 firstRow = rules.partitionFirstRow;
    for (u32 row = firstRow; row < firstRow + PartitionRowCount(rules); ++row) {
        std::string prefix = rules.partitionPrefix + " Partition " + std::to_string(row) + " ";
        auto start = rules.settings.find(prefix + "Start");
        auto end = rules.settings.find(prefix + "End");
        auto length = rules.settings.find(prefix + "Length");
        if (start == rules.settings.end() || end == rules.settings.end() || length == rules.settings.end()) {
            error = "partition placement needs Start, End and Length of partition " + std::to_string(row);
            return false;
        }
        if (start->second == kUnused) continue;
        if (end->second < start->second || length->second > end->second - start->second + 1) {
            error = "partition " + std::to_string(row) + " is not a valid range for the harness";
            return false;
        }
        if (!rules.partitions.empty() && start->second <= rules.partitions.back().end) {
            error = "partitions must be ascending and apart";
            return false;
        }
        rules.partitions.push_back({start->second, end->second, length->second});
    }
    return true;
}

u32 Reserve(const PartitionRange& part) { return part.end - part.start + 1 - part.length; }

// Each partition's data blocks go to the first good blocks of its range; a
// range with fewer good blocks than data blocks refuses the socket.
void PlacePartitions(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                     HostSelection selection) {
    for (size_t j = 0; j < rules.partitions.size(); ++j) {
        const PartitionRange& part = rules.partitions[j];
        if (BadWithin(bad, part.start, part.end) > Reserve(part) && !layout.refusedAtPowerUp) {
            layout.refusedAtPowerUp = true;
            layout.why = "more bad blocks in partition " + std::to_string(j) + " than its reserve";
        }
        for (u32 i = 0; i < part.length && part.start + i < imageBlocks; ++i)
            if (rules.selectsPartitions || selection.Has(part.start + i))
                layout.target[part.start + i] = NthGoodBlock(bad, part.start, i);
    }
}

std::vector<BadZone> PartitionZones(const SchemeRules& rules, u32) {
    std::vector<BadZone> zones;
    for (const PartitionRange& part : rules.partitions) zones.push_back({part.start, part.end, Reserve(part)});
    return zones;
}

std::vector<std::vector<BadZone>> PartitionBeyondSets(const SchemeRules& rules, u32) {
    std::vector<std::vector<BadZone>> sets;
    for (const PartitionRange& part : rules.partitions) sets.push_back({{part.start, part.end, Reserve(part) + 1}});
    return sets;
}

// ---- remap FIRST LAST: block b stays, a bad one moves into [FIRST, LAST]

bool ReadRemapRange(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string first, last, extra;
    if (!(words >> first >> last) || (words >> extra) || !nandjob::ParseSettingNumber(first, rules.remapFirst) ||
        !nandjob::ParseSettingNumber(last, rules.remapLast)) {
        error = "placement remap needs FIRST and LAST blocks";
        return false;
    }
    if (rules.remapFirst == 0 || rules.remapFirst > rules.remapLast || rules.remapLast >= kDeviceBlocks) {
        error = "placement remap needs 0 < FIRST <= LAST < " + std::to_string(kDeviceBlocks);
        return false;
    }
    return true;
}

u32 RangeBlocks(const SchemeRules& rules) { return rules.remapLast - rules.remapFirst + 1; }

// The user blocks are those below the range: each bad one needs a good
// block of the range.
void PlaceRemapped(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                   HostSelection selection) {
    layout.rangeFirst = rules.remapFirst;
    layout.rangeLast = rules.remapLast;
    u32 badUser = BadWithin(bad, 0, rules.remapFirst - 1);
    u32 goodInRange = RangeBlocks(rules) - BadWithin(bad, rules.remapFirst, rules.remapLast);
    if (badUser > goodInRange && !layout.refusedAtPowerUp) {
        layout.refusedAtPowerUp = true;
        layout.why = std::to_string(badUser) + " bad user blocks, " + std::to_string(goodInRange) +
                     " good blocks in the remap range";
    }
    for (u32 b = 0; b < imageBlocks && b < rules.remapFirst; ++b)
        if (selection.Has(b)) layout.target[b] = IsBad(bad, b) ? kAnyInRange : b;
}

// Half the range's blocks may be bad, and as many user blocks as it keeps good.
std::vector<BadZone> RemapZones(const SchemeRules& rules, u32 imageBlocks) {
    u32 half = RangeBlocks(rules) / 2;
    return {{0, std::min(imageBlocks, rules.remapFirst) - 1, half},
            {rules.remapFirst, rules.remapLast, RangeBlocks(rules) - half}};
}

// Bad image blocks, and bad blocks in the range, one more than it keeps good.
std::vector<std::vector<BadZone>> RemapBeyondSets(const SchemeRules& rules, u32 imageBlocks) {
    u32 userBlocks = std::min(imageBlocks, rules.remapFirst) - 1;  // block 0 has rules of its own
    u32 badUser = std::min(userBlocks, RangeBlocks(rules) + 1);
    if (badUser == 0) return {};
    return {{{1, userBlocks, badUser}, {rules.remapFirst, rules.remapLast, RangeBlocks(rules) + 1 - badUser}}};
}

// ---- boot-top N: the last N blocks the scheme programs on the N highest good blocks

bool ReadBootTopBlocks(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string count, extra;
    if (!(words >> count) || (words >> extra) || !nandjob::ParseSettingNumber(count, rules.bootTopBlocks) ||
        rules.bootTopBlocks == 0 || rules.bootTopBlocks >= kDeviceBlocks) {
        error = "placement boot-top needs a block count 1 to " + std::to_string(kDeviceBlocks - 1);
        return false;
    }
    return true;
}

// The boot blocks end the blocks the scheme programs, which are as many as
// the device keeps good blocks by the bad-block limit.
bool CompleteBootTop(SchemeRules& rules, std::string& error) {
    if (rules.maxBad && rules.bootTopBlocks <= kDeviceBlocks - rules.maxBad) return true;
    error = "placement boot-top needs max-bad, with the boot blocks inside the blocks it leaves";
    return false;
}

void PlaceBootTop(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                  HostSelection selection) {
    const u32 firstBoot = BootTopFirstBlock(rules);
    // The good blocks from the top down; the boot blocks take them in ascending order.
    std::vector<u32> top;
    for (u32 block = kDeviceBlocks; block-- > 0 && top.size() < rules.bootTopBlocks;)
        if (!IsBad(bad, block)) top.push_back(block);
    for (u32 b = 0; b < imageBlocks && b < firstBoot + rules.bootTopBlocks; ++b) {
        if (!selection.Has(b)) continue;
        if (b < firstBoot) layout.target[b] = NthGoodBlock(bad, 0, b);
        else if (rules.bootTopBlocks - 1 - (b - firstBoot) < top.size())
            layout.target[b] = top[rules.bootTopBlocks - 1 - (b - firstBoot)];
    }
}

bool CompletePartitions(SchemeRules& rules, std::string& error) { return ReadPartitions(rules, error); }

const PlacementKind kPlacements[] = {
    {"one-to-one", NoWords, NothingMore, PlaceOneToOne, NoZones, NoBeyondSets},
    {"skip", NoWords, NothingMore, PlaceSkipping, NoZones, NoBeyondSets},
    {"partitions", NoWords, CompletePartitions, PlacePartitions, PartitionZones, PartitionBeyondSets},
    {"remap", ReadRemapRange, NothingMore, PlaceRemapped, RemapZones, RemapBeyondSets},
    {"boot-top", ReadBootTopBlocks, CompleteBootTop, PlaceBootTop, NoZones, NoBeyondSets},
};

// ---- rules that refuse a socket or pin an image block, for any placement

// required-good-blocks: a shared list check, after the limit and block 0.
void RefuseForRequiredGoodBlocks(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad) {
    for (const auto& range : rules.requiredGoodBlocks) {
        if (BadWithin(bad, range.first, range.second) == 0) continue;
        layout.refusedAtPowerUp = layout.refusedByListChecks = true;
        layout.why = "a bad block in the required good blocks " + std::to_string(range.first) + "-" +
                     std::to_string(range.second);
        return;
    }
}

// bad-block-fails-socket: the scheme's own check, after the list checks.
void RefuseForFailingBadBlocks(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad) {
    for (u32 block : rules.badBlocksFailingSocket)
        if (IsBad(bad, block)) {
            layout.refusedAtPowerUp = true;
            layout.why = "block " + std::to_string(block) + " is bad";
            return;
        }
}

void PlaceFixedBlocks(SocketLayout& layout, const SchemeRules& rules, u32 imageBlocks, HostSelection selection) {
    for (const auto& fixed : rules.fixedBlocks)
        if (fixed.first < imageBlocks && selection.Has(fixed.first)) layout.target[fixed.first] = fixed.second;
}

}  // namespace

bool SocketLayout::Fits(u32 imageBlock, u32 deviceBlock) const {
    auto t = target.find(imageBlock);
    if (t == target.end()) return false;
    if (t->second == kAnyInRange) return deviceBlock >= rangeFirst && deviceBlock <= rangeLast;
    return t->second == deviceBlock;
}

const PlacementKind* FindPlacement(const std::string& name) {
    for (const PlacementKind& kind : kPlacements)
        if (name == kind.name) return &kind;
    return nullptr;
}

u32 BootTopFirstBlock(const SchemeRules& rules) {
    return rules.bootTopBlocks ? kDeviceBlocks - rules.maxBad - rules.bootTopBlocks : kDeviceBlocks;
}

u32 NthGoodBlock(const std::vector<u32>& bad, u32 from, u32 n) {
    for (u32 block = from; block < kDeviceBlocks; ++block) {
        if (IsBad(bad, block)) continue;
        if (n-- == 0) return block;
    }
    return kDeviceBlocks;
}

SocketLayout ComputeLayout(const SchemeRules& rules, std::vector<u32> bad, u32 imageBlocks, HostSelection selection) {
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    SocketLayout layout;
    // The list checks come first: too many bad blocks, then block 0.
    if (rules.maxBad && bad.size() > rules.maxBad) {
        layout.refusedAtPowerUp = layout.refusedByListChecks = true;
        layout.why = std::to_string(bad.size()) + " bad blocks, more than the limit " + std::to_string(rules.maxBad);
    } else if (rules.block0MustBeGood && IsBad(bad, 0)) {
        layout.refusedAtPowerUp = layout.refusedByListChecks = true;
        layout.why = "block 0 is bad";
    }
    if (!layout.refusedAtPowerUp) RefuseForRequiredGoodBlocks(layout, rules, bad);
    rules.placement->place(layout, rules, bad, imageBlocks, selection);
    PlaceFixedBlocks(layout, rules, imageBlocks, selection);
    if (!layout.refusedAtPowerUp) RefuseForFailingBadBlocks(layout, rules, bad);
    return layout;
}

}  // namespace conformance
