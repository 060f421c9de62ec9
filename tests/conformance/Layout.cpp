#include "Layout.h"
#include "DefaultImage.h"
#include "DeviceGeometry.h"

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


// ---- remap-all FIRST LAST: as remap, but bad blocks of the range take a replacement too

// Every listed bad block, the range's own included, needs a good block of
// the range.
void PlaceRemappedAll(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                      HostSelection selection) {
    PlaceRemapped(layout, rules, bad, imageBlocks, selection);
    u32 goodInRange = RangeBlocks(rules) - BadWithin(bad, rules.remapFirst, rules.remapLast);
    if (bad.size() > goodInRange && !layout.refusedAtPowerUp) {
        layout.refusedAtPowerUp = true;
        layout.why = std::to_string(bad.size()) + " bad blocks, " + std::to_string(goodInRange) +
                     " good blocks in the remap range";
    }
}

// A third of the range bad, and as many user blocks as that leaves room for.
std::vector<BadZone> RemapAllZones(const SchemeRules& rules, u32 imageBlocks) {
    u32 inRange = RangeBlocks(rules) / 3;
    return {{0, std::min(imageBlocks, rules.remapFirst) - 1, RangeBlocks(rules) - 2 * inRange},
            {rules.remapFirst, rules.remapLast, inRange}};
}

// Bad blocks of the range alone, or with bad image blocks, one more than the
// range keeps good.
std::vector<std::vector<BadZone>> RemapAllBeyondSets(const SchemeRules& rules, u32 imageBlocks) {
    const u32 n = RangeBlocks(rules);
    std::vector<std::vector<BadZone>> sets = {{{rules.remapFirst, rules.remapLast, n / 2 + 1}}};
    u32 userBlocks = std::min(imageBlocks, rules.remapFirst) - 1;  // block 0 has rules of its own
    u32 badUser = std::min(userBlocks, n / 2);
    if (badUser) sets.push_back({{1, userBlocks, badUser}, {rules.remapFirst, rules.remapLast, (n + 2 - badUser) / 2}});
    return sets;
}

// ---- gbbm: user blocks in place; a bad one takes a block of the RBA, from
// its top down (locked area) or from above its control blocks up (unlocked area)

struct GbbmAreas {
    u32 rbaStart, rbaBlocks, unlockedStart, ubaStart;
};

GbbmAreas GbbmAreasOf(const SchemeRules& rules) {
    auto value = [&](const char* name) {
        auto it = rules.settings.find(name);
        return it == rules.settings.end() ? kUnused : it->second;
    };
    return {value("RBA area: Start block"), value("RBA area: Number of blocks"), value("Unlocked area: Start block"),
            value("UBA area: Start block")};
}

bool CompleteGbbm(SchemeRules& rules, std::string& error) {
    GbbmAreas a = GbbmAreasOf(rules);
    if (a.rbaStart == kUnused || a.rbaBlocks == kUnused || a.unlockedStart == kUnused || a.ubaStart == kUnused) {
        error = "placement gbbm needs the RBA area's Start block and Number of blocks and the Unlocked and UBA "
                "areas' Start block";
        return false;
    }
    if (a.rbaBlocks < 3 || a.rbaStart > kDeviceBlocks - a.rbaBlocks || a.ubaStart > a.unlockedStart ||
        a.unlockedStart > a.rbaStart) {
        error = "placement gbbm needs UBA start <= unlocked start <= RBA start, an RBA of at least 3 blocks inside "
                "the device";
        return false;
    }
    return true;
}

// The highest good block at or below `from`; kDeviceBlocks when there is none.
u32 GoodBlockDownFrom(const std::vector<u32>& bad, u32 from) {
    for (u32 block = from + 1; block-- > 0;)
        if (!IsBad(bad, block)) return block;
    return kDeviceBlocks;
}

void PlaceGbbm(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
               HostSelection selection) {
    const GbbmAreas a = GbbmAreasOf(rules);
    const u32 userBlocks = a.rbaStart - a.ubaStart;
    const u32 rba1 = NthGoodBlock(bad, a.rbaStart, 0), rba2 = NthGoodBlock(bad, a.rbaStart, 1);
    const u32 top = GoodBlockDownFrom(bad, kDeviceBlocks - 1);
    // The replacements, in list order: locked blocks from the top down,
    // unlocked ones from above RBA block 2 up.
    std::map<u32, u32> replacement;
    u32 down = top, up = rba2;
    for (u32 b : bad) {
        if (b < a.ubaStart || b >= a.rbaStart) continue;
        if (b < a.unlockedStart) {
            down = down == kDeviceBlocks || down == 0 ? kDeviceBlocks : GoodBlockDownFrom(bad, down - 1);
            replacement[b] = down;
        } else {
            up = up >= kDeviceBlocks - 1 ? kDeviceBlocks : NthGoodBlock(bad, up + 1, 0);
            replacement[b] = up;
        }
    }
    for (u32 b = 0; b < imageBlocks && b < userBlocks; ++b)
        if (selection.Has(b)) layout.target[b] = IsBad(bad, a.ubaStart + b) ? replacement[a.ubaStart + b] : a.ubaStart + b;
    const u32 control[3] = {rba1, rba2, top};
    for (u32 i = 0; i < 3; ++i)
        if (userBlocks + i < imageBlocks && selection.Has(userBlocks + i)) layout.target[userBlocks + i] = control[i];
    // The RBA holds the scheme's control blocks and replacements.
    layout.rangeFirst = a.rbaStart;
    layout.rangeLast = kDeviceBlocks - 1;
}

// ---- gbbm-six and xsr-boot: the GBBM layout with six control blocks (the
// four lowest good RBA blocks, the two highest good blocks); xsr-boot has no
// user area setting but an 8-block boot area at the bottom of the device

struct GbbmSixAreas {
    u32 rbaStart, rbaBlocks, unlockedStart, ubaStart, bootBlocks;
};

u32 SettingOr(const SchemeRules& rules, const char* name, u32 otherwise) {
    auto it = rules.settings.find(name);
    return it == rules.settings.end() ? otherwise : it->second;
}

GbbmSixAreas GbbmSixAreasOf(const SchemeRules& rules, bool bootArea) {
    return {SettingOr(rules, "RBA area: Start block", kUnused), SettingOr(rules, "RBA area: Number of blocks", kUnused),
            SettingOr(rules, "Unlocked area: Start block", kUnused),
            bootArea ? 8u : SettingOr(rules, "UBA area: Start block", kUnused),
            bootArea ? SettingOr(rules, "BootCode SizeBlock", kUnused) : 0u};
}

bool CompleteSixBlockAreas(const GbbmSixAreas& a, const char* placement, std::string& error) {
    if (a.rbaStart == kUnused || a.rbaBlocks == kUnused || a.unlockedStart == kUnused || a.ubaStart == kUnused ||
        a.bootBlocks == kUnused) {
        error = std::string("placement ") + placement + " needs its RBA, unlocked area and user (or boot) area settings";
        return false;
    }
    if (a.rbaBlocks < 6 || a.rbaStart > kDeviceBlocks - a.rbaBlocks || a.ubaStart > a.unlockedStart ||
        a.unlockedStart > a.rbaStart || a.bootBlocks > 7) {
        error = std::string("placement ") + placement +
                " needs user start <= unlocked start <= RBA start, an RBA of at least 6 blocks inside the device";
        return false;
    }
    return true;
}

bool CompleteGbbmSix(SchemeRules& rules, std::string& error) {
    return CompleteSixBlockAreas(GbbmSixAreasOf(rules, false), "gbbm-six", error);
}

bool CompleteXsrBoot(SchemeRules& rules, std::string& error) {
    return CompleteSixBlockAreas(GbbmSixAreasOf(rules, true), "xsr-boot", error);
}

void PlaceSixBlockAreas(SocketLayout& layout, const GbbmSixAreas& a, const std::vector<u32>& bad, u32 imageBlocks,
                        HostSelection selection, bool bootArea) {
    // xsr-boot: the image's user blocks run from block 0 (the boot area and
    // the XSR area in place); gbbm-six: from the UBA start.
    const u32 firstUser = bootArea ? 0 : a.ubaStart;
    const u32 userBlocks = a.rbaStart - firstUser;
    u32 control[6];
    for (u32 i = 0; i < 4; ++i) control[i] = NthGoodBlock(bad, a.rbaStart, i);
    control[4] = GoodBlockDownFrom(bad, kDeviceBlocks - 1);
    control[5] = control[4] == 0 || control[4] == kDeviceBlocks ? kDeviceBlocks : GoodBlockDownFrom(bad, control[4] - 1);
    std::map<u32, u32> replacement;
    u32 down = control[5], up = control[3];
    for (u32 b : bad) {
        if (b < a.ubaStart || b >= a.rbaStart) continue;
        if (b < a.unlockedStart) {
            down = down == kDeviceBlocks || down == 0 ? kDeviceBlocks : GoodBlockDownFrom(bad, down - 1);
            replacement[b] = down;
        } else {
            up = up >= kDeviceBlocks - 1 ? kDeviceBlocks : NthGoodBlock(bad, up + 1, 0);
            replacement[b] = up;
        }
    }
    for (u32 b = 0; b < imageBlocks && b < userBlocks; ++b) {
        const u32 device = firstUser + b;
        if (bootArea && b < 8) {
            // Boot code blocks skip the area's bad blocks; the rest of the area is not written.
            if (b < a.bootBlocks && selection.Has(b)) layout.target[b] = NthGoodBlock(bad, 0, b);
            continue;
        }
        if (selection.Has(b)) layout.target[b] = IsBad(bad, device) ? replacement[device] : device;
    }
    for (u32 i = 0; i < 6; ++i)
        if (userBlocks + i < imageBlocks && selection.Has(userBlocks + i)) layout.target[userBlocks + i] = control[i];
    if (bootArea && BadWithin(bad, 0, 7) > 8 - a.bootBlocks && !layout.refusedAtPowerUp) {
        layout.refusedAtPowerUp = true;
        layout.why = "too many bad blocks in the boot area";
    }
    layout.rangeFirst = a.rbaStart;
    layout.rangeLast = kDeviceBlocks - 1;
}

void PlaceGbbmSix(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                  HostSelection selection) {
    PlaceSixBlockAreas(layout, GbbmSixAreasOf(rules, false), bad, imageBlocks, selection, false);
}

void PlaceXsrBoot(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                  HostSelection selection) {
    PlaceSixBlockAreas(layout, GbbmSixAreasOf(rules, true), bad, imageBlocks, selection, true);
}

// ---- pocketmory: seven partitions of one bank ("PocketMory N Start/End/
// Length"); pads unwritten, the table-of-contents block on the partition's
// first good block, partition 3 in good pairs, bad blocks of partitions 4
// and 7 on reserved-area blocks by their place in the bad list, the context
// block on the first good pair of partition 5

struct PocketMoryParts {
    u32 start[8], end[8], length[8];  // partitions 1 to 7
};

bool ReadPocketMory(const SchemeRules& rules, PocketMoryParts& p) {
    for (u32 k = 1; k <= 7; ++k) {
        const std::string n = "PocketMory " + std::to_string(k) + " ";
        p.start[k] = SettingOr(rules, (n + "Start").c_str(), kUnused);
        p.end[k] = SettingOr(rules, (n + "End").c_str(), kUnused);
        p.length[k] = SettingOr(rules, (n + "Length").c_str(), kUnused);
        if (p.start[k] == kUnused || p.end[k] == kUnused || p.length[k] == kUnused) return false;
        if (p.start[k] > p.end[k] || p.start[k] + p.length[k] > p.end[k] + 1) return false;
        if (k > 1 && p.end[k - 1] >= p.start[k]) return false;
    }
    return p.end[7] < kDeviceBlocks && p.start[6] + 8 >= p.start[5] + 8 && p.start[6] - p.start[5] <= 8;
}

bool CompletePocketMory(SchemeRules& rules, std::string& error) {
    PocketMoryParts p;
    if (ReadPocketMory(rules, p)) return true;
    error = "placement pocketmory needs PocketMory 1..7 Start, End and Length, each partition holding its data, "
            "in order, inside the device, partition 5 at most 8 blocks";
    return false;
}

void RefusePocketMory(SocketLayout& layout, const std::string& why) {
    if (layout.refusedAtPowerUp) return;
    layout.refusedAtPowerUp = true;
    layout.why = why;
}

void PlacePocketMory(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                     HostSelection selection) {
    PocketMoryParts p;
    ReadPocketMory(rules, p);
    std::map<u32, u32> map;
    for (u32 b = 0; b < kDeviceBlocks; ++b) map[b] = b;
    // Table of contents.
    if (BadWithin(bad, p.start[2], p.end[2]) > p.end[2] - p.start[2] + 1 - p.length[2])
        RefusePocketMory(layout, "not enough blocks in the table of contents");
    u32 toc = p.start[2];
    while (toc < p.end[2] && IsBad(bad, toc)) ++toc;
    map[p.start[2]] = toc;
    // Partition 3 in pairs of good blocks.
    u32 next = p.start[3];
    for (u32 m = p.start[3]; next < p.start[3] + p.length[3] && m + 1 <= p.end[3]; m += 2)
        if (!IsBad(bad, m) && !IsBad(bad, m + 1)) {
            map[next] = m;
            map[next + 1] = m + 1;
            next += 2;
        }
    if (next < p.start[3] + p.length[3]) RefusePocketMory(layout, "not enough good pairs in partition 3");
    // The bad list of partitions 4 (to partition 5) and 7 (to the device's end).
    std::vector<u32> list;
    for (u32 b : bad)
        if ((b >= p.start[4] && b < p.start[5]) || b >= p.start[7]) list.push_back(b);
    if (BadWithin(bad, p.start[4], p.end[4]) + BadWithin(bad, p.start[7], p.end[7]) > p.end[6] - p.start[6])
        RefusePocketMory(layout, "not enough blocks in the reserved area");
    for (u32 k : {4u, 7u})
        for (u32 b = p.start[k]; b < p.start[k] + p.length[k]; ++b) {
            if (!IsBad(bad, b)) continue;
            const u32 i = u32(std::find(list.begin(), list.end(), b) - list.begin());
            const u32 replacement = p.start[6] + i;
            if (replacement > p.end[6] || IsBad(bad, replacement))
                RefusePocketMory(layout, "a bad reserved-area block as replacement");
            map[b] = replacement;
        }
    // The context block: the first pair of partition 5 with both blocks good.
    u32 context = p.start[5];
    bool found = false;
    for (u32 pair = p.start[5]; pair < p.start[6] && !found; pair += 2)
        if (!IsBad(bad, pair) && (pair + 1 >= p.start[6] || !IsBad(bad, pair + 1))) {
            context = pair;
            found = true;
        }
    if (IsBad(bad, context)) RefusePocketMory(layout, "no good block for the context");
    map[p.start[5]] = context;
    // Image blocks written: all but the pads (block 0 and the context block always).
    auto written = [&](u32 b) {
        if (b == 0 || b == p.start[5]) return true;
        if (b < p.start[1]) return false;
        for (u32 k = 2; k <= 6; ++k)
            if (b >= p.start[k - 1] + p.length[k - 1] && b < p.start[k]) return false;
        return !(b >= p.start[7] + p.length[7] && b <= p.end[7]);
    };
    // The check covers the whole layout, whatever the image's size.
    for (u32 b = 0; b < kDeviceBlocks; ++b) {
        if (!written(b)) continue;
        const bool reserved = b >= p.start[6] && b < p.start[7];
        if (reserved && IsBad(bad, b)) continue;  // left out on this socket
        if (b != p.start[5] && IsBad(bad, map[b])) RefusePocketMory(layout, "a written block without a good place");
        if (b < imageBlocks && (selection.Has(b) || b == 0 || b == p.start[5])) layout.target[b] = map[b];
    }
}

// ---- shifted-by-one-page TABLE: the image one page early, a table block at the top

u32 ShiftTable(const SchemeRules& rules) { return rules.remapFirst; }

bool ReadShiftTable(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string table, extra;
    if (!(words >> table) || (words >> extra) || !nandjob::ParseSettingNumber(table, rules.remapFirst) ||
        rules.remapFirst < 2 || rules.remapFirst >= kDeviceBlocks - 1) {
        error = "placement shifted-by-one-page needs the table block's number TABLE, 1 < TABLE < " +
                std::to_string(kDeviceBlocks - 1);
        return false;
    }
    return true;
}

// The bad blocks counted down from the device's last block.
u32 BadRunAtTheEnd(const std::vector<u32>& bad) {
    u32 run = 0;
    while (run < kDeviceBlocks && IsBad(bad, kDeviceBlocks - 1 - run)) ++run;
    return run;
}

void Refuse(SocketLayout& layout, const std::string& why) {
    if (layout.refusedAtPowerUp) return;
    layout.refusedAtPowerUp = true;
    layout.why = why;
}

// User block b (b < TABLE) on block b, a bad one on the next good block
// counting down from below the table block (never below TABLE); device page
// p of it holds image page p + 1, its last page image page 0 of block b + 1.
// The table block is the highest good block, at least TABLE - 1; its page 0
// holds image page 0 of block 0.
void PlaceShiftedByOnePage(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad,
                           u32 imageBlocks, HostSelection selection) {
    const u32 tableNumber = ShiftTable(rules), limit = kDeviceBlocks - 1 - tableNumber;
    if (bad.size() + BadRunAtTheEnd(bad) >= limit)
        Refuse(layout, std::to_string(bad.size()) + " bad blocks and " + std::to_string(BadRunAtTheEnd(bad)) +
                           " bad blocks at the device end reach the limit " + std::to_string(limit));
    const u32 table = GoodBlockDownFrom(bad, kDeviceBlocks - 1);
    if (table == kDeviceBlocks || table + 1 < tableNumber) return Refuse(layout, "no good table block");
    std::map<u32, u32> replacement;
    u32 next = table;
    for (u32 b : bad) {
        if (b >= tableNumber) break;
        next = GoodBlockDownFrom(bad, next - 1);
        if (next == kDeviceBlocks || next < tableNumber) return Refuse(layout, "a replacement below the table area");
        replacement[b] = next;
    }
    layout.rangeFirst = tableNumber - 1;
    layout.rangeLast = kDeviceBlocks - 1;
    const u32 pages = nandjob::kPagesPerBlock;
    for (u32 b = 0; b < imageBlocks && b < tableNumber; ++b)
        if (selection.Has(b)) layout.target[b] = IsBad(bad, b) ? replacement[b] : b;
    // Image block TABLE, when the image has it, stands for the table block:
    // its page 0 is image page 0 of block 0, the other pages the scheme's.
    const bool tableWritten = imageBlocks > tableNumber && selection.Has(tableNumber);
    if (tableWritten) layout.target[tableNumber] = table;
    for (const auto& t : layout.target) {
        const u32 b = t.first;
        if (b == 0) layout.movedPages[0] = tableWritten ? table * pages : SocketLayout::kPageNotProgrammed;
        auto before = layout.target.find(b - 1);
        if (b > 0)
            layout.movedPages[b * pages] =
                before != layout.target.end() ? before->second * pages + pages - 1 : SocketLayout::kPageNotProgrammed;
        if (b == tableNumber) continue;
        for (u32 p = 1; p < pages; ++p) layout.movedPages[b * pages + p] = t.second * pages + p - 1;
        // Its last page holds the next block's first, selected or not.
        if (b + 1 < imageBlocks && !layout.target.count(b + 1))
            layout.movedPages[(b + 1) * pages] = t.second * pages + pages - 1;
    }
}

// A run of bad blocks at the device end, counted twice, and a few bad user
// blocks, reaching the limit.
std::vector<std::vector<BadZone>> ShiftBeyondSets(const SchemeRules& rules, u32) {
    const u32 limit = kDeviceBlocks - 1 - ShiftTable(rules), run = limit / 2 - 1;
    if (limit < 4) return {};
    return {{{kDeviceBlocks - run, kDeviceBlocks - 1, run}, {1, std::min(20u, ShiftTable(rules) - 1), limit - 2 * run}}};
}

// ---- mtk-file-trans: code partitions skip from block 0, data blocks by the image's placement table

struct MtkLayout {
    u32 codeEnd = 0;     // E: the end of the last code partition
    u32 fsStart = 0;     // F: the first file-system partition
    u32 regions = 0;     // R: its 256-block regions
    u32 dataBlocks = 0;  // L: its data blocks
    u32 TableBlock() const { return fsStart + dataBlocks + regions; }
};

constexpr u32 kMtkRegionBlocks = 256, kMtkRegionCapacity = 244;

bool HoldsOwnPages(const SchemeRules& rules, u32 imageBlock) {
    for (u32 p = 0; p < nandjob::kPagesPerBlock; ++p)
        if (rules.OwnPage(imageBlock, p)) return true;
    return false;
}

bool MtkValue(const SchemeRules& rules, int row, const char* field, u32& value) {
    auto it = rules.settings.find("MTK Partition " + std::to_string(row) + " " + field);
    if (it == rules.settings.end()) return false;
    value = it->second;
    return true;
}

bool ReadMtkLayout(const SchemeRules& rules, MtkLayout& m, std::string& error) {
    bool haveData = false;
    for (int row = 1; row <= int(kPartitionRows) && !haveData; ++row) {
        u32 start = 0, size = 0, code = 0;
        if (!MtkValue(rules, row, "Start", start) || !MtkValue(rules, row, "Size", size) ||
            !MtkValue(rules, row, "CodeFlag", code)) {
            error = "placement mtk-file-trans needs Start, Size and CodeFlag of MTK partition " + std::to_string(row);
            return false;
        }
        if (start == kUnused) continue;
        if (code) {
            m.codeEnd = start + size;
            continue;
        }
        haveData = true;
        m.fsStart = start;
        m.regions = size / kMtkRegionBlocks;
        if (!MtkValue(rules, row, "Max blocks", m.dataBlocks) && !MtkValue(rules, row, "MFlag", m.dataBlocks)) {
            error = "placement mtk-file-trans needs the file-system partition's Max blocks or MFlag";
            return false;
        }
    }
    if (!haveData || m.codeEnd == 0 || m.codeEnd > m.fsStart || m.regions == 0 ||
        m.fsStart + m.regions * kMtkRegionBlocks > kDeviceBlocks ||
        m.dataBlocks > m.regions * kMtkRegionCapacity) {
        error = "placement mtk-file-trans needs code partitions ending at or before a file-system partition of "
                "whole 256-block regions inside the device, with at most 244 data blocks a region";
        return false;
    }
    return true;
}

// The placement values, from page 0 of the table block of the generated
// image: little-endian 32-bit numbers, one per data block.
std::vector<u32> MtkPlacementValues(const SchemeRules& rules, const MtkLayout& m) {
    std::vector<u8> page(nandjob::kPageBytes);
    nandjob::DefaultImagePage(m.TableBlock(), 0, page.data());
    for (const ImagePatch& patch : rules.imagePatches)
        if (patch.block == m.TableBlock() && patch.page == 0 && patch.offset + patch.bytes.size() <= page.size())
            std::copy(patch.bytes.begin(), patch.bytes.end(), page.begin() + long(patch.offset));
    std::vector<u32> values(m.dataBlocks);
    for (u32 j = 0; j < m.dataBlocks && 4 * j + 4 <= nandjob::kMainBytes; ++j)
        values[j] = u32(page[4 * j]) | u32(page[4 * j + 1]) << 8 | u32(page[4 * j + 2]) << 16 |
                    u32(page[4 * j + 3]) << 24;
    return values;
}

bool CompleteMtk(SchemeRules& rules, std::string& error) {
    MtkLayout m;
    if (!ReadMtkLayout(rules, m, error)) return false;
    if (!rules.imageFile.empty() || rules.imageBlocks <= m.TableBlock()) {
        error = "placement mtk-file-trans reads its placement table from page 0 of block " +
                std::to_string(m.TableBlock()) + " of a generated image (image-blocks beyond it)";
        return false;
    }
    return true;
}

void PlaceMtkFileTrans(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                       HostSelection selection) {
    MtkLayout m;
    std::string unused;
    ReadMtkLayout(rules, m, unused);
    // The blocks that carry the scheme's own pages (the boot header, the code
    // partitions' tables, the patterns) are written whatever the host selected.
    auto place = [&](u32 imageBlock, u32 device, bool always = false) {
        if (imageBlock < imageBlocks && (always || selection.Has(imageBlock))) layout.target[imageBlock] = device;
    };
    if (NthGoodBlock(bad, 0, m.codeEnd - 1) >= m.fsStart)
        Refuse(layout, "the code partitions' blocks run into the file-system partition");
    const u32 fsBad = BadWithin(bad, m.fsStart, m.fsStart + m.regions * kMtkRegionBlocks - 1);
    if (fsBad > m.regions * kMtkRegionCapacity - m.dataBlocks)
        Refuse(layout, std::to_string(fsBad) + " bad blocks in the file-system partition");
    for (u32 b = 0; b < m.codeEnd; ++b) place(b, NthGoodBlock(bad, 0, b), HoldsOwnPages(rules, b));
    std::vector<u32> pattern(m.regions), capacity(m.regions), used(m.regions, 0);
    for (u32 k = 0, sum = 0; k < m.regions; ++k) {
        const u32 first = m.fsStart + k * kMtkRegionBlocks;
        pattern[k] = NthGoodBlock(bad, first, 0);
        sum += kMtkRegionCapacity - std::min(kMtkRegionCapacity, BadWithin(bad, first, first + kMtkRegionBlocks - 1));
        capacity[k] = sum;
        place(m.fsStart + m.dataBlocks + k, pattern[k], true);
    }
    const std::vector<u32> values = MtkPlacementValues(rules, m);
    for (u32 j = 0; j < m.dataBlocks; ++j) {
        const u32 q = u32(std::count_if(capacity.begin(), capacity.end(), [&](u32 c) { return c <= values[j]; }));
        if (q >= m.regions) return Refuse(layout, "placement value " + std::to_string(values[j]) + " beyond the regions");
        place(m.fsStart + j, NthGoodBlock(bad, pattern[q] + 1, used[q]++));
    }
}

// Bad blocks before the file-system partition, up to what pushes the code
// blocks into it, and in its first region.
std::vector<BadZone> MtkZones(const SchemeRules& rules, u32) {
    MtkLayout m;
    std::string unused;
    ReadMtkLayout(rules, m, unused);
    return {{0, m.fsStart - 1, m.fsStart - m.codeEnd},
            {m.fsStart, m.fsStart + kMtkRegionBlocks - 1, std::min(kMtkRegionCapacity - m.dataBlocks, 20u)}};
}

std::vector<std::vector<BadZone>> MtkBeyondSets(const SchemeRules& rules, u32) {
    MtkLayout m;
    std::string unused;
    ReadMtkLayout(rules, m, unused);
    return {{{1, m.fsStart - 1, m.fsStart - m.codeEnd + 1}}};
}

// ---- top-blocks: image blocks on the socket's highest good blocks, whatever the placement

void PlaceTopBlocks(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                    HostSelection selection) {
    u32 next = kDeviceBlocks;
    for (u32 imageBlock : rules.topBlocks) {
        next = next == 0 ? kDeviceBlocks : GoodBlockDownFrom(bad, next - 1);
        if (next == kDeviceBlocks) return;
        if (imageBlock < imageBlocks && selection.Has(imageBlock)) layout.target[imageBlock] = next;
    }
}


bool CompletePartitions(SchemeRules& rules, std::string& error) { return ReadPartitions(rules, error); }

const PlacementKind kPlacements[] = {
    {"one-to-one", NoWords, NothingMore, PlaceOneToOne, NoZones, NoBeyondSets},
    {"skip", NoWords, NothingMore, PlaceSkipping, NoZones, NoBeyondSets},
    {"partitions", NoWords, CompletePartitions, PlacePartitions, PartitionZones, PartitionBeyondSets},
    {"remap", ReadRemapRange, NothingMore, PlaceRemapped, RemapZones, RemapBeyondSets},
    {"boot-top", ReadBootTopBlocks, CompleteBootTop, PlaceBootTop, NoZones, NoBeyondSets},
    {"remap-all", ReadRemapRange, NothingMore, PlaceRemappedAll, RemapAllZones, RemapAllBeyondSets},
    {"gbbm", NoWords, CompleteGbbm, PlaceGbbm, NoZones, NoBeyondSets},
    {"gbbm-six", NoWords, CompleteGbbmSix, PlaceGbbmSix, NoZones, NoBeyondSets},
    {"xsr-boot", NoWords, CompleteXsrBoot, PlaceXsrBoot, NoZones, NoBeyondSets},
    {"pocketmory", NoWords, CompletePocketMory, PlacePocketMory, NoZones, NoBeyondSets},
    {"shifted-by-one-page", ReadShiftTable, NothingMore, PlaceShiftedByOnePage, NoZones, ShiftBeyondSets},
    {"mtk-file-trans", NoWords, CompleteMtk, PlaceMtkFileTrans, MtkZones, MtkBeyondSets},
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

bool SocketLayout::Moves(u32 imageBlock, u32 imagePage) const {
    return movedPages.count(imageBlock * nandjob::kPagesPerBlock + imagePage) != 0;
}

u32 SocketLayout::DevicePage(u32 imageBlock, u32 imagePage, u32 deviceBlock) const {
    auto moved = movedPages.find(imageBlock * nandjob::kPagesPerBlock + imagePage);
    return moved != movedPages.end() ? moved->second : deviceBlock * nandjob::kPagesPerBlock + imagePage;
}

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
    PlaceTopBlocks(layout, rules, bad, imageBlocks, selection);
    PlaceFixedBlocks(layout, rules, imageBlocks, selection);
    if (!layout.refusedAtPowerUp) RefuseForFailingBadBlocks(layout, rules, bad);
    return layout;
}

}  // namespace conformance
