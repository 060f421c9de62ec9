#include "Layout.h"
#include "DefaultImage.h"
#include "DeviceGeometry.h"

#include <algorithm>
#include <sstream>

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

// remap FIRST LAST [+C-D]: C..D (C <= D < FIRST) are spare blocks.
bool ReadRemapWithSpare(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string first, last, spare, extra;
    words >> first >> last;
    std::istringstream range(first + " " + last);
    if (!ReadRemapRange(range, rules, error)) return false;
    if (!(words >> spare)) return true;
    const size_t dash = spare.find('-');
    if (spare[0] != '+' || dash == std::string::npos || (words >> extra) ||
        !nandjob::ParseSettingNumber(spare.substr(1, dash - 1), rules.remapSpareFirst) ||
        !nandjob::ParseSettingNumber(spare.substr(dash + 1), rules.remapSpareLast) ||
        rules.remapSpareFirst > rules.remapSpareLast || rules.remapSpareLast >= rules.remapFirst) {
        error = "placement remap's spare blocks need +C-D, C <= D < FIRST";
        return false;
    }
    return true;
}

u32 RangeBlocks(const SchemeRules& rules) { return rules.remapLast - rules.remapFirst + 1; }

// The user blocks are those below the range: each bad one needs a good
// block of the range, or a spare block that holds no image block.
void PlaceRemapped(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                   HostSelection selection) {
    const bool spares = rules.remapSpareFirst <= rules.remapSpareLast;
    layout.rangeFirst = spares ? rules.remapSpareFirst : rules.remapFirst;
    layout.rangeLast = rules.remapLast;
    u32 badUser = BadWithin(bad, 0, rules.remapFirst - 1);
    u32 goodInRange = RangeBlocks(rules) - BadWithin(bad, rules.remapFirst, rules.remapLast);
    for (u32 b = rules.remapSpareFirst; spares && b <= rules.remapSpareLast; ++b)
        if (!IsBad(bad, b) && !(b < imageBlocks && selection.Has(b))) ++goodInRange;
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

// ---- shifted-remap FIRST LAST: image block b on device block b + 1, a bad one moved into [FIRST, LAST]

// Device blocks 1 .. FIRST - 1 hold image blocks 0 .. FIRST - 2; each bad
// one needs a good block of the range. Device block 0 is the scheme's own.
void PlaceShiftedRemapped(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad,
                          u32 imageBlocks, HostSelection selection) {
    layout.rangeFirst = rules.remapFirst;
    layout.rangeLast = rules.remapLast;
    u32 badUser = BadWithin(bad, 1, rules.remapFirst - 1);
    u32 goodInRange = RangeBlocks(rules) - BadWithin(bad, rules.remapFirst, rules.remapLast);
    if (badUser > goodInRange && !layout.refusedAtPowerUp) {
        layout.refusedAtPowerUp = true;
        layout.why = std::to_string(badUser) + " bad user blocks, " + std::to_string(goodInRange) +
                     " good blocks in the remap range";
    }
    for (u32 b = 0; b < imageBlocks && b + 1 < rules.remapFirst; ++b)
        if (selection.Has(b)) layout.target[b] = IsBad(bad, b + 1) ? kAnyInRange : b + 1;
}

// ---- remap-top-pair FIRST LAST: as remap, with a header pair found by a scan from LAST down

// The scan walks the socket's bad blocks from the highest down, `top` from
// LAST: a bad block on top moves it down one; a bad block on top - 1 moves
// it down two, the good top given up with it; any other block ends the scan.
// The pair is (top - 1, top). Answers the pair's upper block, or FIRST when
// the pair would not lie inside [FIRST, LAST].
u32 TopPairUpperBlock(const SchemeRules& rules, const std::vector<u32>& bad) {
    u32 top = rules.remapLast;
    for (auto it = bad.rbegin(); it != bad.rend() && top > rules.remapFirst; ++it) {
        if (*it > rules.remapLast) continue;
        if (*it == top) top -= 1;
        else if (*it + 1 == top) top -= 2;
        else break;
    }
    return top > rules.remapFirst ? top : rules.remapFirst;
}

// Bad user blocks (from remapUserFirst, 0 for this placement) take good
// blocks of [FIRST, top - 2]: the range below the pair; a socket with no
// pair inside the range, or with more bad user blocks than good blocks below
// its pair, fails at power-up.
void PlaceRemappedBelowTopPair(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad,
                               u32 imageBlocks, HostSelection selection) {
    layout.rangeFirst = rules.remapFirst;
    layout.rangeLast = rules.remapLast;
    for (u32 b = rules.remapUserFirst; b < imageBlocks && b < rules.remapFirst; ++b)
        if (selection.Has(b)) layout.target[b] = IsBad(bad, b) ? kAnyInRange : b;
    const u32 top = TopPairUpperBlock(rules, bad);
    if (top == rules.remapFirst) {
        if (!layout.refusedAtPowerUp) {
            layout.refusedAtPowerUp = true;
            layout.why = "no header pair inside the remap range";
        }
        return;
    }
    const u32 below = top - 1 - rules.remapFirst;  // blocks FIRST .. top - 2
    const u32 goodBelow = below - (below ? BadWithin(bad, rules.remapFirst, top - 2) : 0);
    const u32 badUser = BadWithin(bad, rules.remapUserFirst, rules.remapFirst - 1);
    if (badUser > goodBelow && !layout.refusedAtPowerUp) {
        layout.refusedAtPowerUp = true;
        layout.why = std::to_string(badUser) + " bad user blocks, " + std::to_string(goodBelow) +
                     " good blocks below the header pair at " + std::to_string(top - 1) + "-" + std::to_string(top);
    }
    if (below) layout.rangeLast = top - 2;
}

// The image's user blocks, block 0 left to its own rules.
BadZone TopPairUserZone(const SchemeRules& rules, u32 imageBlocks, u32 count) {
    return {std::max(rules.remapUserFirst, 1u), std::min(imageBlocks, rules.remapFirst) - 1, count};
}

// At most a fifth of the range bad (each may give up one good block above
// it), and as many user blocks as the rest keeps good below the pair.
std::vector<BadZone> RemapTopPairZones(const SchemeRules& rules, u32 imageBlocks) {
    const u32 n = RangeBlocks(rules);
    const u32 inRange = n > 2 ? (n - 2) / 4 : 0;
    return {TopPairUserZone(rules, imageBlocks, n > 2 ? n - 2 - 2 * inRange : 0),
            {rules.remapFirst, rules.remapLast, inRange}};
}

// One bad user block more than the range keeps below its pair, and a bad
// block just below LAST (which gives up LAST too) with one bad user block
// more than the blocks left below the pair.
std::vector<std::vector<BadZone>> RemapTopPairBeyondSets(const SchemeRules& rules, u32 imageBlocks) {
    std::vector<std::vector<BadZone>> sets;
    const BadZone users = TopPairUserZone(rules, imageBlocks, 0);
    const u32 room = users.last >= users.first ? users.last - users.first + 1 : 0;
    const u32 n = RangeBlocks(rules);
    if (n > 1 && room >= n - 1) sets.push_back({TopPairUserZone(rules, imageBlocks, n - 1)});
    if (n > 4 && room >= n - 3)
        sets.push_back({TopPairUserZone(rules, imageBlocks, n - 3), {rules.remapLast - 1, rules.remapLast - 1, 1}});
    return sets;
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
// block on partition 5's first pair whose flag byte says good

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
            const bool writes = b < imageBlocks && selection.Has(b);
            if (writes && (replacement > p.end[6] || IsBad(bad, replacement)))
                RefusePocketMory(layout, "a bad reserved-area block as replacement for a written block");
            map[b] = replacement;
        }
    // The context block (one plane): two blocks share a flag byte, which
    // holds the later block's state. The context goes to the pair of the
    // first byte that says good: its first block, or the later one when the
    // first is bad. With no such byte it stays on partition 5's first block.
    u32 context = p.start[5];
    for (u32 pair = p.start[5]; pair < p.start[6]; pair += 2) {
        const u32 later = std::min(pair + 1, p.start[6] - 1);
        if (IsBad(bad, later)) continue;
        context = IsBad(bad, pair) ? later : pair;
        break;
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
    // Only the blocks this job writes (in the image and selected, block 0
    // and the context block always) need a good place.
    for (u32 b = 0; b < imageBlocks; ++b) {
        if (!written(b) || !(selection.Has(b) || b == 0 || b == p.start[5])) continue;
        const bool reserved = b >= p.start[6] && b < p.start[7];
        if (reserved && IsBad(bad, b)) continue;  // left out on this socket
        if (b != p.start[5] && IsBad(bad, map[b])) RefusePocketMory(layout, "a written block without a good place");
        layout.target[b] = map[b];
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
        const bool selected = selection.Has(imageBlock) ||
                              std::count(rules.selectedBlocks.begin(), rules.selectedBlocks.end(), imageBlock) != 0;
        if (imageBlock < imageBlocks && selected) layout.target[imageBlock] = next;
    }
}

// ---- not-written: image blocks the scheme leaves out, whatever the placement

void DropNotWrittenBlocks(SocketLayout& layout, const SchemeRules& rules) {
    for (const SchemeRules::BlockSpan& span : rules.notWritten)
        for (u32 b = span.first; b <= span.last; ++b) layout.target.erase(b);
}

// Reads a rule's items to the end of its words. `take` parses and stores
// one word, answering the span it covers; each span must begin after the
// one before it ends, and there must be at least one item.
template <typename Take>
bool ReadAscendingItems(std::istream& words, Take take, const std::string& badItem, const char* notAscending,
                        const char* none, std::string& error) {
    std::string word;
    bool any = false;
    u32 previousLast = 0;
    while (words >> word) {
        u32 first = 0, last = 0;
        if (!take(word, first, last)) {
            error = badItem + ", not \"" + word + "\"";
            return false;
        }
        if (any && first <= previousLast) {
            error = notAscending;
            return false;
        }
        previousLast = last;
        any = true;
    }
    if (!any) error = none;
    return any;
}

// ---- areas IMG:FIRST-LAST:COUNT[!] ...: each item's image blocks on the first good blocks of its range

// One item; false when it is not IMG:FIRST-LAST:COUNT[!] with 0 < COUNT
// <= LAST - FIRST + 1 and LAST < 1024.
bool ReadAreaItem(const std::string& word, AreaItem& item) {
    std::string text = word;
    item.selected = !text.empty() && text.back() == '!';
    if (item.selected) text.pop_back();
    const size_t colon = text.find(':'), dash = text.find('-'), second = text.rfind(':');
    if (colon == std::string::npos || dash == std::string::npos || second == colon || dash < colon || dash > second)
        return false;
    bool ok = nandjob::ParseSettingNumber(text.substr(0, colon), item.image) &&
              nandjob::ParseSettingNumber(text.substr(colon + 1, dash - colon - 1), item.first) &&
              nandjob::ParseSettingNumber(text.substr(dash + 1, second - dash - 1), item.last) &&
              nandjob::ParseSettingNumber(text.substr(second + 1), item.count);
    return ok && item.first <= item.last && item.last < kDeviceBlocks && item.count > 0 &&
           item.count <= item.last - item.first + 1 && item.image + item.count <= kDeviceBlocks;
}

bool ReadAreaItems(std::istream& words, SchemeRules& rules, std::string& error) {
    rules.areas.clear();
    auto take = [&](const std::string& word, u32& first, u32& last) {
        AreaItem item{};
        if (!ReadAreaItem(word, item)) return false;
        rules.areas.push_back(item);
        first = item.first;
        last = item.last;
        return true;
    };
    return ReadAscendingItems(words, take, "areas takes IMG:FIRST-LAST:COUNT[!] items, COUNT at most the range's blocks",
                              "areas' device ranges must be ascending and apart",
                              "placement areas needs at least one IMG:FIRST-LAST:COUNT item", error);
}

u32 AreaReserve(const AreaItem& item) { return item.last - item.first + 1 - item.count; }

bool PlacesImageBlock(const AreaItem& item, u32 imageBlock, u32 imageBlocks, HostSelection selection) {
    return imageBlock < imageBlocks && (item.selected || selection.Has(imageBlock));
}

void RefuseForAreaReserve(SocketLayout& layout, const AreaItem& item, const std::vector<u32>& bad) {
    const u32 badInRange = BadWithin(bad, item.first, item.last);
    if (badInRange > AreaReserve(item))
        Refuse(layout, std::to_string(badInRange) + " bad blocks in device blocks " + std::to_string(item.first) +
                           "-" + std::to_string(item.last) + ", more than its reserve " +
                           std::to_string(AreaReserve(item)));
}

void PlaceAreaItem(SocketLayout& layout, const AreaItem& item, const std::vector<u32>& bad, u32 imageBlocks,
                   HostSelection selection) {
    for (u32 i = 0; i < item.count; ++i)
        if (PlacesImageBlock(item, item.image + i, imageBlocks, selection))
            layout.target[item.image + i] = NthGoodBlock(bad, item.first, i);
}

void PlaceAreas(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                HostSelection selection) {
    for (const AreaItem& item : rules.areas) {
        RefuseForAreaReserve(layout, item, bad);
        PlaceAreaItem(layout, item, bad, imageBlocks, selection);
    }
}

std::vector<BadZone> AreaZones(const SchemeRules& rules, u32) {
    std::vector<BadZone> zones;
    for (const AreaItem& item : rules.areas) zones.push_back({item.first, item.last, AreaReserve(item)});
    return zones;
}

// One bad block beyond an item's reserve, for the items whose reserve the
// list limit does not cover already.
std::vector<std::vector<BadZone>> AreaBeyondSets(const SchemeRules& rules, u32) {
    std::vector<std::vector<BadZone>> sets;
    for (const AreaItem& item : rules.areas) {
        const u32 room = item.last - std::max(item.first, 1u) + 1;  // block 0 has rules of its own
        if ((!rules.maxBad || AreaReserve(item) < rules.maxBad) && AreaReserve(item) < room)
            sets.push_back({{item.first, item.last, AreaReserve(item) + 1}});
    }
    return sets;
}

// ---- paired-areas PFIRST PLAST ITEM ...: as areas, image blocks PFIRST-PLAST in pairs of adjacent good blocks

bool ReadPairedAreas(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string first, last;
    if (!(words >> first >> last) || !nandjob::ParseSettingNumber(first, rules.pairedFirst) ||
        !nandjob::ParseSettingNumber(last, rules.pairedLast) || rules.pairedFirst > rules.pairedLast ||
        (rules.pairedLast - rules.pairedFirst + 1) % 2 != 0) {
        error = "placement paired-areas needs PFIRST and PLAST, an even number of blocks, then areas' items";
        return false;
    }
    return ReadAreaItems(words, rules, error);
}

// The item whose range holds the paired blocks; null when there is none.
const AreaItem* PairedItem(const SchemeRules& rules) {
    for (const AreaItem& item : rules.areas)
        if (item.image == item.first && item.first <= rules.pairedFirst && rules.pairedLast <= item.last &&
            rules.pairedLast < item.image + item.count)
            return &item;
    return nullptr;
}

bool CompletePairedAreas(SchemeRules& rules, std::string& error) {
    if (PairedItem(rules)) return true;
    error = "placement paired-areas needs an item with IMG = FIRST whose image blocks hold PFIRST-PLAST";
    return false;
}

// The first q of p, p + 2, p + 4, ... with q and q + 1 good; kDeviceBlocks
// when the device ends first.
u32 GoodPairFrom(const std::vector<u32>& bad, u32 p) {
    for (u32 q = p; q + 1 < kDeviceBlocks; q += 2)
        if (!IsBad(bad, q) && !IsBad(bad, q + 1)) return q;
    return kDeviceBlocks;
}

// A device position walks from the item's first block: single blocks take
// the next good block, the paired blocks the next good pair at an even
// distance from the position.
void PlacePairedItem(SocketLayout& layout, const SchemeRules& rules, const AreaItem& item,
                     const std::vector<u32>& bad, u32 imageBlocks, HostSelection selection) {
    auto place = [&](u32 imageBlock, u32 device) {
        if (PlacesImageBlock(item, imageBlock, imageBlocks, selection)) layout.target[imageBlock] = device;
    };
    const u32 end = item.image + item.count;
    u32 p = item.first, lastDevice = 0;
    for (u32 b = item.image; b < end;) {
        if (b == rules.pairedFirst) {
            for (; b < rules.pairedLast; b += 2) {
                const u32 q = GoodPairFrom(bad, p);
                if (q == kDeviceBlocks) return Refuse(layout, "no good pair of blocks left for image block " +
                                                                  std::to_string(b));
                place(b, q);
                place(b + 1, q + 1);
                lastDevice = q + 1;
                p = q + 2;
            }
            continue;
        }
        const u32 at = NthGoodBlock(bad, p, 0);
        if (at == kDeviceBlocks) return Refuse(layout, "no good block left for image block " + std::to_string(b));
        place(b, at);
        lastDevice = at;
        p = at + 1;
        ++b;
    }
    if (lastDevice > item.last)
        Refuse(layout, "image block " + std::to_string(end - 1) + " would land on block " +
                           std::to_string(lastDevice) + ", beyond " + std::to_string(item.last));
}

void PlacePairedAreas(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                      HostSelection selection) {
    const AreaItem* paired = PairedItem(rules);
    for (const AreaItem& item : rules.areas) {
        RefuseForAreaReserve(layout, item, bad);
        if (&item == paired)
            PlacePairedItem(layout, rules, item, bad, imageBlocks, selection);
        else
            PlaceAreaItem(layout, item, bad, imageBlocks, selection);
    }
}

// A bad block among the pairs can cost two blocks: half the reserve there.
std::vector<BadZone> PairedAreaZones(const SchemeRules& rules, u32 imageBlocks) {
    std::vector<BadZone> zones = AreaZones(rules, imageBlocks);
    const AreaItem* paired = PairedItem(rules);
    for (BadZone& zone : zones)
        if (paired && zone.first == paired->first) zone.count /= 2;
    return zones;
}

// ---- zones ZONE PER FIRST MAXBAD: each zone's image blocks skip within the zone

bool ReadZones(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string zone, per, first, maxBad, extra;
    const bool ok = (words >> zone >> per >> first >> maxBad) && !(words >> extra) &&
                    nandjob::ParseSettingNumber(zone, rules.zoneBlocks) &&
                    nandjob::ParseSettingNumber(per, rules.zoneImageBlocks) &&
                    nandjob::ParseSettingNumber(first, rules.firstZoneImageBlocks) &&
                    nandjob::ParseSettingNumber(maxBad, rules.zoneMaxBad);
    if (!ok) {
        error = "placement zones needs ZONE PER FIRST MAXBAD";
        return false;
    }
    // Every zone keeps room for its image blocks with MAXBAD bad blocks.
    if (rules.zoneBlocks == 0 || rules.zoneBlocks > kDeviceBlocks || rules.zoneMaxBad >= rules.zoneBlocks ||
        rules.firstZoneImageBlocks > rules.zoneBlocks - rules.zoneMaxBad ||
        rules.zoneImageBlocks > rules.zoneBlocks - rules.zoneMaxBad) {
        error = "placement zones needs 0 < ZONE <= 1024 and FIRST and PER at most ZONE - MAXBAD";
        return false;
    }
    return true;
}

u32 ZoneCount(const SchemeRules& rules) { return kDeviceBlocks / rules.zoneBlocks; }

void PlaceZones(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                HostSelection selection) {
    for (u32 z = 0; z < ZoneCount(rules); ++z) {
        const u32 zoneFirst = z * rules.zoneBlocks, zoneLast = zoneFirst + rules.zoneBlocks - 1;
        const u32 badInZone = BadWithin(bad, zoneFirst, zoneLast);
        if (badInZone > rules.zoneMaxBad)
            Refuse(layout, std::to_string(badInZone) + " bad blocks in zone " + std::to_string(z) + ", more than " +
                               std::to_string(rules.zoneMaxBad));
        const u32 imageFirst = z == 0 ? 0 : rules.firstZoneImageBlocks + (z - 1) * rules.zoneImageBlocks;
        const u32 count = z == 0 ? rules.firstZoneImageBlocks : rules.zoneImageBlocks;
        for (u32 k = 0; k < count && imageFirst + k < imageBlocks; ++k)
            if (selection.Has(imageFirst + k)) layout.target[imageFirst + k] = NthGoodBlock(bad, zoneFirst, k);
    }
}

std::vector<BadZone> ZoneZones(const SchemeRules& rules, u32) {
    std::vector<BadZone> zones;
    for (u32 z = 0; z < ZoneCount(rules); ++z)
        zones.push_back({z * rules.zoneBlocks, (z + 1) * rules.zoneBlocks - 1, rules.zoneMaxBad});
    return zones;
}

std::vector<std::vector<BadZone>> ZoneBeyondSets(const SchemeRules& rules, u32) {
    if (rules.maxBad && rules.zoneMaxBad >= rules.maxBad) return {};  // the list limit comes first
    return {{{0, rules.zoneBlocks - 1, rules.zoneMaxBad + 1}}};
}

// ---- moved-skip FIRST-LAST:DEV ...: image block b on the (DEV + b - FIRST + 1)-th good block from block 0

// Where the range's blocks must end: the next larger DEV of the rule, or
// the device end.
u32 MovedRangeLimit(const SchemeRules& rules, const MovedRange& range) {
    u32 limit = kDeviceBlocks;
    for (const MovedRange& other : rules.movedRanges)
        if (other.device > range.device) limit = std::min(limit, other.device);
    return limit;
}

u32 MovedRangeBlocks(const MovedRange& range) { return range.last - range.first + 1; }

// "FIRST-LAST", FIRST <= LAST.
bool ImageSpan(const std::string& text, u32& first, u32& last) {
    const size_t dash = text.find('-');
    return dash != std::string::npos && nandjob::ParseSettingNumber(text.substr(0, dash), first) &&
           nandjob::ParseSettingNumber(text.substr(dash + 1), last) && first <= last;
}

bool ReadMovedRanges(std::istream& words, SchemeRules& rules, std::string& error) {
    rules.movedRanges.clear();
    auto take = [&](const std::string& word, u32& first, u32& last) {
        MovedRange range{};
        const size_t colon = word.find(':');
        if (colon == std::string::npos || !ImageSpan(word.substr(0, colon), range.first, range.last) ||
            !nandjob::ParseSettingNumber(word.substr(colon + 1), range.device) || range.last >= kDeviceBlocks ||
            range.device >= kDeviceBlocks)
            return false;
        rules.movedRanges.push_back(range);
        first = range.first;
        last = range.last;
        return true;
    };
    return ReadAscendingItems(words, take, "moved-skip takes FIRST-LAST:DEV ranges below 1024",
                              "moved-skip's image ranges must be ascending and apart",
                              "placement moved-skip needs at least one FIRST-LAST:DEV range", error);
}

bool CompleteMovedSkip(SchemeRules& rules, std::string& error) {
    for (const MovedRange& range : rules.movedRanges)
        if (range.device + MovedRangeBlocks(range) > MovedRangeLimit(rules, range)) {
            error = "moved-skip range " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                    " does not fit below the next DEV";
            return false;
        }
    return true;
}

void PlaceMovedSkip(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                    HostSelection selection) {
    for (const MovedRange& range : rules.movedRanges) {
        const u32 lastAt = NthGoodBlock(bad, 0, range.device + MovedRangeBlocks(range) - 1);
        if (lastAt >= MovedRangeLimit(rules, range))
            Refuse(layout, "image block " + std::to_string(range.last) + " would land on block " +
                               std::to_string(lastAt) + ", at or beyond " +
                               std::to_string(MovedRangeLimit(rules, range)));
        for (u32 b = range.first; b <= range.last && b < imageBlocks; ++b)
            if (selection.Has(b)) layout.target[b] = NthGoodBlock(bad, 0, range.device + b - range.first);
    }
}

// Bad blocks up to each range's limit count against every range from block
// 0: each zone gets what the ranges before it leave.
std::vector<BadZone> MovedSkipZones(const SchemeRules& rules, u32) {
    std::vector<BadZone> zones;
    u32 from = 0, given = 0;
    for (const MovedRange& range : rules.movedRanges) {
        const u32 limit = MovedRangeLimit(rules, range);
        const u32 slack = limit - range.device - MovedRangeBlocks(range);
        const u32 count = slack > given ? slack - given : 0;
        if (limit > from) zones.push_back({from, limit - 1, count});
        given += count;
        from = std::max(from, limit);
    }
    return zones;
}

// One bad block more than the first range's room before its limit.
std::vector<std::vector<BadZone>> MovedSkipBeyondSets(const SchemeRules& rules, u32) {
    const MovedRange& range = rules.movedRanges.front();
    const u32 limit = MovedRangeLimit(rules, range);
    const u32 slack = limit - range.device - MovedRangeBlocks(range);
    if (limit < 2 || slack + 1 > limit - 1) return {};  // block 0 has rules of its own
    return {{{1, limit - 1, slack + 1}}};
}

// ---- skip-from FIRST: image blocks from FIRST on skip from device block 0

bool ReadSkipFrom(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string first, extra;
    if (!(words >> first) || (words >> extra) || !nandjob::ParseSettingNumber(first, rules.skipFrom) ||
        rules.skipFrom >= kDeviceBlocks) {
        error = "placement skip-from needs the first image block FIRST < " + std::to_string(kDeviceBlocks);
        return false;
    }
    return true;
}

// Image block b >= FIRST on the (b - FIRST + 1)-th good block; with
// selects-partitions whatever the host selected.
void PlaceSkipFrom(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                   HostSelection selection) {
    for (u32 b = rules.skipFrom; b < imageBlocks; ++b)
        if (rules.selectsPartitions || selection.Has(b)) layout.target[b] = NthGoodBlock(bad, 0, b - rules.skipFrom);
}


bool CompletePartitions(SchemeRules& rules, std::string& error) { return ReadPartitions(rules, error); }

// ---- skip-after N: the first N good blocks are the scheme's, image block b on the (b + N + 1)-th

bool ReadSkipAfter(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string count, extra;
    if (!(words >> count) || (words >> extra) || !nandjob::ParseSettingNumber(count, rules.skipAfter) ||
        rules.skipAfter >= kDeviceBlocks) {
        error = "placement skip-after needs a block count 0 to " + std::to_string(kDeviceBlocks - 1);
        return false;
    }
    return true;
}

void PlaceSkippingAfter(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                        HostSelection selection) {
    for (u32 b = 0; b < imageBlocks; ++b)
        if (selection.Has(b)) layout.target[b] = NthGoodBlock(bad, 0, b + rules.skipAfter);
}

// ---- mbbs: "ALG_MBBS: Partition N" rows, each partition by the kind its number gives

struct MbbsPartition {
    u32 start, length, size;
    u32 Last() const { return start + size - 1; }
};

enum class MbbsKind { OneToOne, Pairs, Skip };

constexpr const char* kMbbsPrefix = "ALG_MBBS: ";

u32 MbbsSetting(const SchemeRules& rules, const std::string& name, u32 otherwise) {
    auto it = rules.settings.find(kMbbsPrefix + name);
    return it == rules.settings.end() ? otherwise : it->second;
}

// Partitions 0 .. "BBS 0 partition" one to one, up to "BBS 1 partition" by
// good pairs, the later ones skipping within their range.
MbbsKind KindOfMbbsPartition(const SchemeRules& rules, u32 n) {
    if (n <= MbbsSetting(rules, "BBS 0 partition", 0)) return MbbsKind::OneToOne;
    if (n <= MbbsSetting(rules, "BBS 1 partition", 1)) return MbbsKind::Pairs;
    return MbbsKind::Skip;
}

// Partition N exists when its Start, Length and Size are all given; the
// index is N.
std::vector<std::pair<u32, MbbsPartition>> MbbsPartitions(const SchemeRules& rules) {
    std::vector<std::pair<u32, MbbsPartition>> parts;
    for (u32 n = 0; n < kPartitionRows; ++n) {
        const std::string row = "Partition " + std::to_string(n) + " ";
        const u32 start = MbbsSetting(rules, row + "Start", kUnused), length = MbbsSetting(rules, row + "Length", kUnused),
                  size = MbbsSetting(rules, row + "Size", kUnused);
        if (start != kUnused && length != kUnused && size != kUnused) parts.push_back({n, {start, length, size}});
    }
    return parts;
}

bool CompleteMbbs(SchemeRules& rules, std::string& error) {
    const auto parts = MbbsPartitions(rules);
    bool valid = !parts.empty();
    for (const auto& p : parts)
        valid &= p.second.size > 0 && p.second.length <= p.second.size && p.second.start < kDeviceBlocks &&
                 p.second.size <= kDeviceBlocks - p.second.start;
    if (!valid) error = "placement mbbs needs ALG_MBBS partitions of Start, Length <= Size inside the device";
    return valid;
}

// Pair k of a pairs partition: blocks start + 2k and start + 2k + 1 (a lone
// last block makes no pair).
u32 MbbsPairs(const MbbsPartition& part) { return part.size / 2; }

bool PairIsGood(const std::vector<u32>& bad, const MbbsPartition& part, u32 k) {
    return !IsBad(bad, part.start + 2 * k) && !IsBad(bad, part.start + 2 * k + 1);
}

void PlaceMbbs(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
               HostSelection selection) {
    for (const auto& p : MbbsPartitions(rules)) {
        const MbbsPartition& part = p.second;
        const std::string name = "partition " + std::to_string(p.first);
        const MbbsKind kind = KindOfMbbsPartition(rules, p.first);
        u32 goodPairs = 0;
        for (u32 k = 0; k < MbbsPairs(part); ++k) goodPairs += PairIsGood(bad, part, k);
        if (kind == MbbsKind::OneToOne && BadWithin(bad, part.start, part.Last()) == part.size)
            Refuse(layout, name + " has no good block");
        if (kind == MbbsKind::Pairs && goodPairs == 0) Refuse(layout, name + " has no good pair of blocks");
        if (kind == MbbsKind::Skip && BadWithin(bad, part.start, part.Last()) > part.size - part.length)
            Refuse(layout, "more bad blocks in " + name + " than its reserve");
        for (u32 i = 0; i < part.length && part.start + i < imageBlocks; ++i) {
            const u32 b = part.start + i;
            if (!rules.selectsPartitions && !selection.Has(b)) continue;
            if (kind == MbbsKind::OneToOne && !IsBad(bad, b)) layout.target[b] = b;
            if (kind == MbbsKind::Pairs && i / 2 < MbbsPairs(part) && PairIsGood(bad, part, i / 2))
                layout.target[b] = b;
            if (kind == MbbsKind::Skip) layout.target[b] = NthGoodBlock(bad, part.start, i);
        }
    }
}

// All but one block, all but one pair, or the reserve.
std::vector<BadZone> MbbsZones(const SchemeRules& rules, u32) {
    std::vector<BadZone> zones;
    for (const auto& p : MbbsPartitions(rules)) {
        const MbbsPartition& part = p.second;
        const MbbsKind kind = KindOfMbbsPartition(rules, p.first);
        const u32 most = kind == MbbsKind::OneToOne ? part.size - 1
                         : kind == MbbsKind::Pairs  ? std::max(MbbsPairs(part), 1u) - 1
                                                    : part.size - part.length;
        zones.push_back({part.start, part.Last(), most});
    }
    return zones;
}

// Every block, a bad block in every pair, or one beyond the reserve (not for
// a partition that holds block 0, which has rules of its own).
std::vector<std::vector<BadZone>> MbbsBeyondSets(const SchemeRules& rules, u32) {
    std::vector<std::vector<BadZone>> sets;
    for (const auto& p : MbbsPartitions(rules)) {
        const MbbsPartition& part = p.second;
        const MbbsKind kind = KindOfMbbsPartition(rules, p.first);
        if (part.start == 0 && kind != MbbsKind::Skip) continue;
        std::vector<BadZone> set;
        if (kind == MbbsKind::OneToOne) set.push_back({part.start, part.Last(), part.size});
        for (u32 k = 0; kind == MbbsKind::Pairs && k < MbbsPairs(part); ++k)
            set.push_back({part.start + 2 * k, part.start + 2 * k + 1, 1});
        if (kind == MbbsKind::Skip) set.push_back({part.start, part.Last(), part.size - part.length + 1});
        if (!set.empty()) sets.push_back(set);
    }
    return sets;
}

// ---- xor-remap: the partitions rule in image positions, each on the device block its address gives

// Image position l is the device block of byte address ((l x 0x20000 +
// 0x18000000) XOR 0x1FC00000).
u32 XorRemapDevice(u32 position) {
    constexpr u32 kBlockBytes = 0x20000, kBase = 0x18000000, kMask = 0x1FC00000;
    return ((position * kBlockBytes + kBase) ^ kMask) / kBlockBytes;
}

bool PositionIsBad(const std::vector<u32>& bad, u32 position) { return IsBad(bad, XorRemapDevice(position)); }

u32 BadPositions(const std::vector<u32>& bad, const PartitionRange& part) {
    u32 count = 0;
    for (u32 l = part.start; l <= part.end; ++l) count += PositionIsBad(bad, l);
    return count;
}

void PlaceXorRemapped(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                      HostSelection selection) {
    for (size_t j = 0; j < rules.partitions.size(); ++j) {
        const PartitionRange& part = rules.partitions[j];
        if (BadPositions(bad, part) > Reserve(part))
            Refuse(layout, "more bad positions in partition " + std::to_string(j) + " than its reserve");
        u32 position = part.start;
        for (u32 i = 0; i < part.length && part.start + i < imageBlocks; ++i, ++position) {
            while (position < kDeviceBlocks && PositionIsBad(bad, position)) ++position;
            if (rules.selectsPartitions || selection.Has(part.start + i))
                layout.target[part.start + i] = position < kDeviceBlocks ? XorRemapDevice(position) : kDeviceBlocks;
        }
    }
}

// The device blocks of a partition's positions, as runs of adjacent blocks.
std::vector<BadZone> XorRemapRuns(const PartitionRange& part) {
    std::vector<u32> blocks;
    for (u32 l = part.start; l <= part.end; ++l) blocks.push_back(XorRemapDevice(l));
    std::sort(blocks.begin(), blocks.end());
    std::vector<BadZone> runs;
    for (u32 block : blocks)
        if (!runs.empty() && runs.back().last + 1 == block) ++runs.back().last;
        else runs.push_back({block, block, 0});
    return runs;
}

// `count` bad blocks over the partition's device runs, the first runs first.
std::vector<BadZone> XorRemapFill(const PartitionRange& part, u32 count) {
    std::vector<BadZone> runs = XorRemapRuns(part);
    for (BadZone& run : runs) {
        run.count = std::min(count, run.last - run.first + 1);
        count -= run.count;
    }
    return runs;
}

std::vector<BadZone> XorRemapZones(const SchemeRules& rules, u32) {
    std::vector<BadZone> zones;
    for (const PartitionRange& part : rules.partitions)
        for (const BadZone& run : XorRemapFill(part, Reserve(part))) zones.push_back(run);
    return zones;
}

std::vector<std::vector<BadZone>> XorRemapBeyondSets(const SchemeRules& rules, u32) {
    std::vector<std::vector<BadZone>> sets;
    for (const PartitionRange& part : rules.partitions) sets.push_back(XorRemapFill(part, Reserve(part) + 1));
    return sets;
}


// ---- hiffs-boot: an 8-block boot area, user blocks in place (a bad one on
// a block of the reserved area at the device end), the map blocks on the
// reserved area's first good blocks

struct HiffsAreas {
    u32 bootCode;   // "BootCode SizeBlock": image blocks 0 .. bootCode - 1 are written
    u32 mapBlocks;  // "HiFFS Version", 0 taken as 2
    u32 rbaStart;   // 1024 - max-bad - mapBlocks: the reserved area, and the first map image block
};

constexpr u32 kHiffsBootArea = 8;

HiffsAreas HiffsAreasOf(const SchemeRules& rules) {
    u32 maps = SettingOr(rules, "HiFFS Version", kUnused);
    if (maps == 0) maps = 2;
    const u32 reserved = maps == kUnused || rules.maxBad + maps > kDeviceBlocks ? kDeviceBlocks : rules.maxBad + maps;
    return {SettingOr(rules, "BootCode SizeBlock", kUnused), maps, kDeviceBlocks - reserved};
}

bool CompleteHiffsBoot(SchemeRules& rules, std::string& error) {
    const HiffsAreas a = HiffsAreasOf(rules);
    if (rules.maxBad && a.bootCode < kHiffsBootArea && a.mapBlocks != kUnused && a.rbaStart >= kHiffsBootArea)
        return true;
    error = "placement hiffs-boot needs max-bad, \"BootCode SizeBlock\" 0-7 and \"HiFFS Version\", with the "
            "reserved area above the boot area";
    return false;
}

void PlaceHiffsBoot(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                    HostSelection selection) {
    const HiffsAreas a = HiffsAreasOf(rules);
    // Block 0 has its own rule; the boot code skips the area's bad blocks.
    if (BadWithin(bad, 1, kHiffsBootArea - 1) > kHiffsBootArea - a.bootCode && !layout.refusedAtPowerUp) {
        layout.refusedAtPowerUp = true;
        layout.why = "more bad blocks in the boot area than its " + std::to_string(kHiffsBootArea - a.bootCode) +
                     " blocks of padding";
    }
    layout.rangeFirst = a.rbaStart;
    layout.rangeLast = kDeviceBlocks - 1;
    for (u32 b = 0; b < imageBlocks; ++b) {
        const bool mapBlock = b >= a.rbaStart && b - a.rbaStart < a.mapBlocks;
        if (mapBlock) {
            // The scheme selects the map blocks itself.
            layout.target[b] = NthGoodBlock(bad, a.rbaStart, b - a.rbaStart);
            continue;
        }
        if (!selection.Has(b) || b >= a.rbaStart) continue;
        if (b < kHiffsBootArea) {
            if (b < a.bootCode) layout.target[b] = NthGoodBlock(bad, 0, b);
            continue;
        }
        layout.target[b] = IsBad(bad, b) ? kAnyInRange : b;
    }
}

// The boot area's padding full, and the rest of the allowance on user blocks.
std::vector<BadZone> HiffsBootZones(const SchemeRules& rules, u32 imageBlocks) {
    const HiffsAreas a = HiffsAreasOf(rules);
    const u32 padding = std::min(kHiffsBootArea - a.bootCode, kHiffsBootArea - 1);
    const u32 userEnd = std::min(imageBlocks, a.rbaStart);
    std::vector<BadZone> zones = {{1, kHiffsBootArea - 1, padding}};
    if (userEnd > kHiffsBootArea)
        zones.push_back({kHiffsBootArea, userEnd - 1, rules.maxBad - std::min(rules.maxBad, padding)});
    return zones;
}

// One bad block more in the boot area than its padding.
std::vector<std::vector<BadZone>> HiffsBootBeyondSets(const SchemeRules& rules, u32) {
    const HiffsAreas a = HiffsAreasOf(rules);
    if (a.bootCode == 0) return {};
    return {{{1, kHiffsBootArea - 1, kHiffsBootArea - a.bootCode + 1}}};
}

// ---- read-window FIRST COUNT [moved]: the device blocks of a read window,
// in their own image blocks or moved to the image's start

bool ReadReadWindow(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string first, count, moved, extra;
    bool ok = (words >> first >> count) && nandjob::ParseSettingNumber(first, rules.readWindowFirst) &&
              nandjob::ParseSettingNumber(count, rules.readWindowCount);
    if (ok && (words >> moved)) ok = moved == "moved" && !(words >> extra);
    rules.readWindowMoved = ok && moved == "moved";
    if (!ok || rules.readWindowCount == 0 || rules.readWindowFirst >= kDeviceBlocks ||
        rules.readWindowCount > kDeviceBlocks - rules.readWindowFirst) {
        error = "placement read-window needs FIRST and COUNT, the window inside the device, and optionally moved";
        return false;
    }
    rules.leavesOutBadOnAnySocket = true;
    return true;
}

// `bad` holds the bad blocks of every socket the scheme sees: a window
// block bad on one of them is written on none.
void PlaceReadWindow(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                     HostSelection selection) {
    const u32 first = rules.readWindowFirst, count = rules.readWindowCount;
    for (u32 b = 0; b < imageBlocks; ++b) {
        if (!selection.Has(b)) continue;
        const bool inWindow = rules.readWindowMoved ? b < count : b >= first && b - first < count;
        const u32 device = rules.readWindowMoved ? first + b : b;
        if (inWindow && !IsBad(bad, device)) layout.target[b] = device;
    }
}

// ---- filled-areas IMG:FIRST-LAST:COUNT[!][>FILL] ...: as areas; a fill's image blocks on the range's good blocks left over

bool ReadFilledAreaItems(std::istream& words, SchemeRules& rules, std::string& error) {
    rules.areas.clear();
    rules.areaFills.clear();
    auto take = [&](const std::string& word, u32& first, u32& last) {
        u32 fill = SchemeRules::kNoFill;
        const size_t mark = word.find('>');
        AreaItem item{};
        bool ok = mark == std::string::npos || nandjob::ParseSettingNumber(word.substr(mark + 1), fill);
        ok = ok && ReadAreaItem(word.substr(0, mark), item);
        if (ok && fill != SchemeRules::kNoFill) ok = u64(fill) + AreaReserve(item) <= kDeviceBlocks;
        if (!ok) return false;
        rules.areas.push_back(item);
        rules.areaFills.push_back(fill);
        first = item.first;
        last = item.last;
        return true;
    };
    return ReadAscendingItems(words, take,
                              "filled-areas takes IMG:FIRST-LAST:COUNT[!][>FILL] items, the fill within the device",
                              "filled-areas' device ranges must be ascending and apart",
                              "placement filled-areas needs at least one IMG:FIRST-LAST:COUNT item", error);
}

// The k-th fill block on the (COUNT + k + 1)-th good block of the range, as
// far as the range has good blocks.
void PlaceFilledAreas(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                      HostSelection selection) {
    PlaceAreas(layout, rules, bad, imageBlocks, selection);
    for (size_t i = 0; i < rules.areas.size(); ++i) {
        const AreaItem& item = rules.areas[i];
        if (rules.areaFills[i] == SchemeRules::kNoFill) continue;
        for (u32 k = 0; k < AreaReserve(item); ++k) {
            const u32 device = NthGoodBlock(bad, item.first, item.count + k);
            const u32 imageBlock = rules.areaFills[i] + k;
            if (device <= item.last && PlacesImageBlock(item, imageBlock, imageBlocks, selection))
                layout.target[imageBlock] = device;
        }
    }
}

// ---- areas-then-remap-top-pair FROM FIRST LAST ITEM ...: boot areas, then remap-top-pair from FROM

bool ReadAreasThenRemapTopPair(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string from, first, last;
    if (!(words >> from >> first >> last) || !nandjob::ParseSettingNumber(from, rules.remapUserFirst) ||
        !nandjob::ParseSettingNumber(first, rules.remapFirst) || !nandjob::ParseSettingNumber(last, rules.remapLast) ||
        rules.remapUserFirst == 0 || rules.remapUserFirst >= rules.remapFirst || rules.remapFirst > rules.remapLast ||
        rules.remapLast >= kDeviceBlocks) {
        error = "placement areas-then-remap-top-pair needs 0 < FROM < FIRST <= LAST < " +
                std::to_string(kDeviceBlocks) + ", then areas' items";
        return false;
    }
    return ReadAreaItems(words, rules, error);
}

bool CompleteAreasThenRemapTopPair(SchemeRules& rules, std::string& error) {
    const AreaItem& lastItem = rules.areas.back();
    if (lastItem.last < rules.remapUserFirst && lastItem.image + lastItem.count <= rules.remapUserFirst) return true;
    error = "placement areas-then-remap-top-pair needs its items' blocks below FROM";
    return false;
}

void PlaceAreasThenRemapTopPair(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad,
                                u32 imageBlocks, HostSelection selection) {
    PlaceAreas(layout, rules, bad, imageBlocks, selection);
    PlaceRemappedBelowTopPair(layout, rules, bad, imageBlocks, selection);
}

std::vector<BadZone> AreasThenRemapTopPairZones(const SchemeRules& rules, u32 imageBlocks) {
    std::vector<BadZone> zones = AreaZones(rules, imageBlocks);
    for (const BadZone& zone : RemapTopPairZones(rules, imageBlocks)) zones.push_back(zone);
    return zones;
}

std::vector<std::vector<BadZone>> AreasThenRemapTopPairBeyondSets(const SchemeRules& rules, u32 imageBlocks) {
    std::vector<std::vector<BadZone>> sets = AreaBeyondSets(rules, imageBlocks);
    for (const auto& set : RemapTopPairBeyondSets(rules, imageBlocks)) sets.push_back(set);
    return sets;
}

const PlacementKind kPlacements[] = {
    {"one-to-one", NoWords, NothingMore, PlaceOneToOne, NoZones, NoBeyondSets},
    {"skip", NoWords, NothingMore, PlaceSkipping, NoZones, NoBeyondSets},
    {"partitions", NoWords, CompletePartitions, PlacePartitions, PartitionZones, PartitionBeyondSets},
    {"remap", ReadRemapWithSpare, NothingMore, PlaceRemapped, RemapZones, RemapBeyondSets},
    {"boot-top", ReadBootTopBlocks, CompleteBootTop, PlaceBootTop, NoZones, NoBeyondSets},
    {"remap-all", ReadRemapRange, NothingMore, PlaceRemappedAll, RemapAllZones, RemapAllBeyondSets},
    {"gbbm", NoWords, CompleteGbbm, PlaceGbbm, NoZones, NoBeyondSets},
    {"gbbm-six", NoWords, CompleteGbbmSix, PlaceGbbmSix, NoZones, NoBeyondSets},
    {"xsr-boot", NoWords, CompleteXsrBoot, PlaceXsrBoot, NoZones, NoBeyondSets},
    {"pocketmory", NoWords, CompletePocketMory, PlacePocketMory, NoZones, NoBeyondSets},
    {"shifted-by-one-page", ReadShiftTable, NothingMore, PlaceShiftedByOnePage, NoZones, ShiftBeyondSets},
    {"mtk-file-trans", NoWords, CompleteMtk, PlaceMtkFileTrans, MtkZones, MtkBeyondSets},
    {"skip-after", ReadSkipAfter, NothingMore, PlaceSkippingAfter, NoZones, NoBeyondSets},
    {"mbbs", NoWords, CompleteMbbs, PlaceMbbs, MbbsZones, MbbsBeyondSets},
    {"xor-remap", NoWords, CompletePartitions, PlaceXorRemapped, XorRemapZones, XorRemapBeyondSets},
    {"areas", ReadAreaItems, NothingMore, PlaceAreas, AreaZones, AreaBeyondSets},
    {"paired-areas", ReadPairedAreas, CompletePairedAreas, PlacePairedAreas, PairedAreaZones, AreaBeyondSets},
    {"filled-areas", ReadFilledAreaItems, NothingMore, PlaceFilledAreas, AreaZones, AreaBeyondSets},
    {"zones", ReadZones, NothingMore, PlaceZones, ZoneZones, ZoneBeyondSets},
    {"moved-skip", ReadMovedRanges, CompleteMovedSkip, PlaceMovedSkip, MovedSkipZones, MovedSkipBeyondSets},
    {"skip-from", ReadSkipFrom, NothingMore, PlaceSkipFrom, NoZones, NoBeyondSets},
    {"remap-top-pair", ReadRemapRange, NothingMore, PlaceRemappedBelowTopPair, RemapTopPairZones,
     RemapTopPairBeyondSets},
    {"areas-then-remap-top-pair", ReadAreasThenRemapTopPair, CompleteAreasThenRemapTopPair,
     PlaceAreasThenRemapTopPair, AreasThenRemapTopPairZones, AreasThenRemapTopPairBeyondSets},
    {"shifted-remap", ReadRemapRange, NothingMore, PlaceShiftedRemapped, RemapZones, RemapBeyondSets},
    {"hiffs-boot", NoWords, CompleteHiffsBoot, PlaceHiffsBoot, HiffsBootZones, HiffsBootBeyondSets},
    {"read-window", ReadReadWindow, NothingMore, PlaceReadWindow, NoZones, NoBeyondSets},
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

// The good blocks of [first, last] on which the layout writes no image block.
u32 GoodBlocksFreeOfImage(const SocketLayout& layout, const std::vector<u32>& bad, u32 first, u32 last) {
    u32 free = 0;
    for (u32 b = first; b <= last; ++b) {
        if (IsBad(bad, b)) continue;
        bool written = false;
        for (const auto& t : layout.target) written = written || t.second == b;
        if (!written) ++free;
    }
    return free;
}

// max-bad-in: the scheme's own check, after the list checks.
void RefuseForBadBlocksInRanges(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad) {
    for (const SchemeRules::BadInRangeLimit& limit : rules.badInRangeLimits) {
        u32 count = BadWithin(bad, limit.first, limit.last);
        for (const auto& span : limit.alsoCounted) count += BadWithin(bad, span.first, span.second);
        const u32 most = limit.most + GoodBlocksFreeOfImage(layout, bad, limit.spareFirst, limit.spareLast);
        if (count <= most) continue;
        layout.refusedAtPowerUp = true;
        layout.why = std::to_string(count) + " bad blocks in blocks " + std::to_string(limit.first) + "-" +
                     std::to_string(limit.last) + ", more than " + std::to_string(most);
        return;
    }
}

// selects-blocks: these image blocks are where the placement puts them with
// every block selected, whatever the host selected.
void PlaceSelectedBlocks(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad,
                         u32 imageBlocks) {
    if (rules.selectedBlocks.empty()) return;
    SocketLayout whole;
    rules.placement->place(whole, rules, bad, imageBlocks, {0, kDeviceBlocks - 1});
    for (u32 block : rules.selectedBlocks) {
        auto t = whole.target.find(block);
        if (t != whole.target.end()) layout.target[block] = t->second;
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
    PlaceSelectedBlocks(layout, rules, bad, imageBlocks);
    DropNotWrittenBlocks(layout, rules);
    PlaceTopBlocks(layout, rules, bad, imageBlocks, selection);
    PlaceFixedBlocks(layout, rules, imageBlocks, selection);
    if (!layout.refusedAtPowerUp) RefuseForFailingBadBlocks(layout, rules, bad);
    if (!layout.refusedAtPowerUp) RefuseForBadBlocksInRanges(layout, rules, bad);
    return layout;
}

}  // namespace conformance
