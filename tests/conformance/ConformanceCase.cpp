#include "ConformanceCase.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>

namespace conformance {
namespace {

using nandjob::Operation;

// Socket-fail operation codes (DEV_OP_E).
constexpr u32 kOpId = 0, kOpBlank = 1, kOpErase = 2, kOpProgram = 3, kOpVerify = 5, kOpRead = 6;

constexpr u32 kLastBlock = kDeviceBlocks - 1;
// The error exit of a power-up whose bad-block checks leave no socket.
constexpr u32 kNoSocketLeftError = 553;

// splitmix64: the same numbers on every host, whatever its standard library.
class Rng {
public:
    explicit Rng(u64 seed) : m_state(seed) {}
    u64 Next() {
        u64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive
    u32 Between(u32 lo, u32 hi) { return hi <= lo ? lo : lo + u32(Next() % (u64(hi) - lo + 1)); }
    int Socket() { return int(Between(1, 4)); }
    int OtherSocket(int than) { return 1 + (than - 1 + int(Between(1, 3))) % 4; }

private:
    u64 m_state;
};

typedef std::set<u32> BlockSet;

void AddDistinct(Rng& rng, BlockSet& blocks, u32 lo, u32 hi, u32 count) {
    u32 room = hi >= lo ? hi - lo + 1 : 0;
    u32 inRange = u32(std::count_if(blocks.begin(), blocks.end(), [&](u32 b) { return b >= lo && b <= hi; }));
    count = std::min(count, room - inRange);
    for (u32 added = 0; added < count;)
        if (blocks.insert(rng.Between(lo, hi)).second) ++added;
}

// The blocks where a bad block moves the image: right after the image for
// the skip-style placements, inside the ranges for partitions.
u32 NearZoneEnd(const SchemeRules& rules, u32 imageBlocks) {
    return std::min(kLastBlock, imageBlocks + std::max(rules.maxBad, 8u) + 8);
}

// Bad blocks that every rule of the scheme tolerates: `full` puts the
// scheme's whole allowance on the socket.
BlockSet WithinLimit(Rng& rng, const SchemeRules& rules, u32 imageBlocks, bool full) {
    BlockSet bad;
    const u32 lowest = 1;  // block 0 has rules of its own
    const std::vector<BadZone> zones = rules.placement->tolerated(rules, imageBlocks);
    if (!zones.empty()) {
        u32 budget = rules.maxBad ? rules.maxBad : 20;
        u32 lastEnd = 0;
        for (const BadZone& zone : zones) {
            u32 count = std::min(full ? zone.count : rng.Between(0, zone.count), budget);
            AddDistinct(rng, bad, std::max(zone.first, lowest), zone.last, count);
            budget -= std::min(budget, count);
            lastEnd = std::max(lastEnd, zone.last);
        }
        // Elsewhere bad blocks only matter to the list limit; the zones are
        // left as they are.
        u32 outside = full ? budget : rng.Between(0, budget);
        if (lastEnd + 1 < kLastBlock) AddDistinct(rng, bad, lastEnd + 1, kLastBlock, outside);
        return bad;
    }
    u32 count = rules.maxBad ? (full ? rules.maxBad : rng.Between(0, rules.maxBad)) : rng.Between(0, 12);
    u32 near = rng.Between(0, count);
    AddDistinct(rng, bad, lowest, NearZoneEnd(rules, imageBlocks), near);
    AddDistinct(rng, bad, lowest, kLastBlock, count - u32(bad.size()));
    return bad;
}

// One bad block more than the scheme allows, on top of a full allowance.
BlockSet BeyondLimit(Rng& rng, const SchemeRules& rules, u32 imageBlocks) {
    const std::vector<std::vector<BadZone>> ways = rules.placement->beyond(rules, imageBlocks);
    BlockSet bad;
    if (!ways.empty()) {
        for (const BadZone& zone : ways[rng.Between(0, u32(ways.size()) - 1)])
            AddDistinct(rng, bad, std::max(zone.first, 1u), zone.last, zone.count);
        return bad;
    }
    u32 count = rules.maxBad ? rules.maxBad + 1 : 40;
    AddDistinct(rng, bad, 1, NearZoneEnd(rules, imageBlocks), count / 2);
    AddDistinct(rng, bad, 1, kLastBlock, count - u32(bad.size()));
    return bad;
}

// One bad block more than a max-bad-in range allows, block 0 kept good so
// that its own rule is not what fails the socket.
BlockSet BeyondARangeLimit(Rng& rng, const SchemeRules& rules) {
    const auto& limits = rules.badInRangeLimits;
    const SchemeRules::BadInRangeLimit& limit = limits[rng.Between(0, u32(limits.size()) - 1)];
    BlockSet bad;
    AddDistinct(rng, bad, std::max(limit.first, 1u), limit.last, limit.most + 1);
    return bad;
}

BlockSet AdjacentRun(Rng& rng, const SchemeRules& rules, u32 imageBlocks) {
    u32 length = rng.Between(2, 5);
    u32 lo = 1, hi = NearZoneEnd(rules, imageBlocks);
    const std::vector<BadZone> zones = rules.placement->tolerated(rules, imageBlocks);
    if (!zones.empty()) {
        const BadZone& zone = zones[rng.Between(0, u32(zones.size()) - 1)];
        lo = std::max(zone.first, 1u);
        hi = zone.last;
    }
    u32 first = rng.Between(lo, hi >= length ? hi - length + 1 : lo);
    BlockSet bad;
    for (u32 b = first; b < first + length && b <= kLastBlock; ++b) bad.insert(b);
    return bad;
}

// A good block the job never programs on the socket (nor a block of a
// range where the scheme may put image data); none when a whole-device
// image leaves no such block. Draws as before when one exists, so other
// schemes' cases stay the same.
std::optional<u32> UnusedGoodBlock(Rng& rng, const BlockSet& bad, const SocketLayout& layout) {
    std::set<u32> used;
    for (const auto& t : layout.target) used.insert(t.second);
    auto unused = [&](u32 b) {
        bool inRange = layout.rangeLast && b >= layout.rangeFirst && b <= layout.rangeLast;
        return !bad.count(b) && !used.count(b) && !inRange;
    };
    bool any = false;
    for (u32 b = 64; b <= kLastBlock && !any; ++b) any = unused(b);
    if (!any) return std::nullopt;
    for (;;) {
        u32 b = rng.Between(64, kLastBlock);
        if (unused(b)) return b;
    }
}

bool Runs(const nandjob::JobOptions& options, Operation op) {
    auto ops = options.OperationsToRun();
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

BlockSet BadOf(const ConformanceCase& c, int socket);

// The bad blocks the scheme sees: none where it reads marks at a spare
// byte other than the one this device's factory marks are at.
BlockSet SeenBad(const ConformanceCase& c, const SchemeRules& rules, int socket) {
    return rules.readsMarksElsewhere ? BlockSet() : BadOf(c, socket);
}

// Whether the job's erase runs over this device block: the host's selection,
// the whole device without one.
bool HostErases(const nandjob::JobOptions& o, u32 block) {
    return Runs(o, Operation::Erase) && (!o.hasBlockRange || (block >= o.firstBlock && block <= o.lastBlock));
}

// Whether the erase reaches this good device block: every block the host
// selects, or with erases-image-blocks only the device blocks of the image
// blocks below the count that the host selects.
bool ErasesBlock(const ConformanceCase& c, const SchemeRules& rules, const BlockSet& bad, u32 block) {
    if (!rules.erasesImageBlocksBelow) return true;
    const nandjob::JobOptions& o = c.options;
    HostSelection selection{0, kDeviceBlocks - 1};
    if (o.hasBlockRange) selection = {o.firstBlock, o.lastBlock};
    SocketLayout erased =
        ComputeLayout(rules, std::vector<u32>(bad.begin(), bad.end()), rules.erasesImageBlocksBelow, selection);
    for (const auto& t : erased.target)
        if (t.second == block) return true;
    return false;
}

// The first job step that must fail the socket, by the rules of the
// scheme, of the engine and of the device model, in the order they run.
SocketExpectation ExpectSocket(const ConformanceCase& c, const SchemeRules& rules, int socket) {
    SocketExpectation e;
    const nandjob::JobOptions& o = c.options;
    e.present = o.sockets.count(socket) != 0;
    if (!e.present) return e;
    auto fail = [&](const char* stage, u32 op, std::string why) {
        e.fails = true;
        e.stage = stage;
        e.op = op;
        e.why = std::move(why);
        return e;
    };
    const BlockSet bad = SeenBad(c, rules, socket);
    const SocketLayout& layout = c.layouts.at(socket);

    // The engine's power-up: a part that stays busy fails its reset, one
    // with a wrong ID its identification; then the scheme's checks.
    if (o.stuckBusy.count(socket)) return fail("powerup", kOpRead, "the device stays busy");
    if (o.wrongId.count(socket)) return fail("powerup", kOpId, "the device answers a wrong ID");
    if (layout.refusedAtPowerUp)
        return fail("powerup", layout.refusedByListChecks ? kOpRead : rules.refusalOperation,
                    "the scheme refuses the socket: " + layout.why);
    if (Runs(o, Operation::Erase))
        for (const nandjob::SocketBlock& f : o.failErase)
            if (f.socket == socket && (!bad.count(f.block) || rules.erasesBadBlocks) &&
                ErasesBlock(c, rules, bad, f.block))
                return fail("erase", kOpErase, "erase of block " + std::to_string(f.block) + " fails");
    if (rules.readsMarksElsewhere && Runs(o, Operation::Blank))
        for (const auto& t : layout.target)
            if (BadOf(c, socket).count(t.second) && !HostErases(o, t.second))
                return fail("blank", kOpBlank, "factory-bad block " + std::to_string(t.second) +
                                                   ", which the scheme takes for good, keeps its mark: not erased");
    if (Runs(o, Operation::Program))
        for (const nandjob::SocketBlock& f : o.failProgram)
            for (const auto& t : layout.target)
                if (f.socket == socket && t.second == f.block) {
                    // The engine reports any failure of a pre-programmed block as a verify failure.
                    const bool preProgrammed = std::count(rules.preProgrammedBlocks.begin(),
                                                          rules.preProgrammedBlocks.end(), t.first) != 0;
                    return fail("program", preProgrammed ? kOpVerify : kOpProgram,
                                "program of block " + std::to_string(f.block) + " fails");
                }
    u32 allowed = 0;
    auto setting = c.extraSettings.find(kErrorBitsSetting);
    if (setting != c.extraSettings.end()) allowed = setting->second;
    auto flips = o.bitflips.find(socket);
    // A pre-programmed block is verified inside the program operation.
    const bool preProgramsHere = std::any_of(rules.preProgrammedBlocks.begin(), rules.preProgrammedBlocks.end(),
                                             [&](u32 b) { return layout.target.count(b) != 0; });
    if (Runs(o, Operation::Program) && preProgramsHere && flips != o.bitflips.end() && flips->second > allowed)
        return fail("program", kOpVerify,
                    std::to_string(flips->second) + " bit errors a page of a pre-programmed block, " +
                        std::to_string(allowed) + " allowed");
    if (Runs(o, Operation::Verify) && flips != o.bitflips.end() && flips->second > allowed)
        return fail("verify", kOpVerify,
                    std::to_string(flips->second) + " bit errors a page, " + std::to_string(allowed) + " allowed");
    // The full erase asks the host's selection (the whole device without
    // --blocks) for the blocks the scheme covers, which for a scheme that
    // erases bad blocks is the whole device.
    bool badErased = std::any_of(bad.begin(), bad.end(), [&](u32 b) {
        return !o.hasBlockRange || (b >= o.firstBlock && b <= o.lastBlock);
    });
    if (Runs(o, Operation::Erase) && rules.erasesBadBlocks && badErased)
        return fail("powerdown", kOpRead, "the erase cleared bad-block marks, which power-down finds changed");
    return e;
}

void SetBad(ConformanceCase& c, int socket, const BlockSet& bad) {
    c.options.badBlocks[socket] = std::vector<u32>(bad.begin(), bad.end());
}

BlockSet BadOf(const ConformanceCase& c, int socket) {
    auto it = c.options.badBlocks.find(socket);
    return it == c.options.badBlocks.end() ? BlockSet() : BlockSet(it->second.begin(), it->second.end());
}

// leaves-out-bad-on-any-socket (read-window): the bad blocks of every socket
// whose marks the job reads, those that hold a device that identifies.
BlockSet SeenBadOnAnySocket(const ConformanceCase& c, const SchemeRules& rules) {
    BlockSet all;
    for (int socket : c.options.sockets) {
        if (c.options.stuckBusy.count(socket) || c.options.wrongId.count(socket)) continue;
        const BlockSet bad = SeenBad(c, rules, socket);
        all.insert(bad.begin(), bad.end());
    }
    return all;
}

void ComputeLayouts(ConformanceCase& c, const SchemeRules& rules, u32 imageBlocks) {
    HostSelection selection{0, imageBlocks - 1};
    if (c.options.hasBlockRange) selection = {c.options.firstBlock, c.options.lastBlock};
    for (int socket = 1; socket <= 4; ++socket) {
        BlockSet bad = rules.leavesOutBadOnAnySocket ? SeenBadOnAnySocket(c, rules) : SeenBad(c, rules, socket);
        c.layouts[socket] = ComputeLayout(rules, std::vector<u32>(bad.begin(), bad.end()), imageBlocks, selection);
    }
}

void DrawFaults(ConformanceCase& c, const SchemeRules& rules, Rng& rng, u32 imageBlocks) {
    int x = rng.Socket(), y = rng.OtherSocket(x);
    auto withinEverywhere = [&] {
        int full = rng.Socket();
        for (int s = 1; s <= 4; ++s) SetBad(c, s, WithinLimit(rng, rules, imageBlocks, s == full));
    };
    switch (c.kind) {
        case CaseKind::Clean:
            break;
        case CaseKind::ScatteredWithinLimit:
            withinEverywhere();
            break;
        case CaseKind::OneBeyondLimit:
            withinEverywhere();
            SetBad(c, x, BeyondLimit(rng, rules, imageBlocks));
            if (!rules.badInRangeLimits.empty()) SetBad(c, y, BeyondARangeLimit(rng, rules));
            break;
        case CaseKind::AdjacentRuns:
            for (int s = 1; s <= 4; ++s) SetBad(c, s, AdjacentRun(rng, rules, imageBlocks));
            break;
        case CaseKind::FirstAndLastBlocks: {
            int others[3] = {y, 0, 0};
            for (int s = 1, n = 1; s <= 4; ++s)
                if (s != x && s != y) others[n++] = s;
            SetBad(c, x, {0});
            SetBad(c, others[0], {kLastBlock});
            SetBad(c, others[1], {1, kLastBlock - 1, kLastBlock});
            break;
        }
        case CaseKind::ProgramFailure: {
            withinEverywhere();
            ComputeLayouts(c, rules, imageBlocks);
            // A block the image must land on (not one of a range).
            auto failTarget = [&](int s) {
                std::vector<u32> known;
                for (const auto& t : c.layouts[s].target)
                    if (t.second != kAnyInRange) known.push_back(t.second);
                if (known.empty()) return;
                c.options.failProgram.push_back({s, known[rng.Between(0, u32(known.size()) - 1)]});
            };
            failTarget(x);
            if (auto unused = UnusedGoodBlock(rng, BadOf(c, y), c.layouts[y]))
                c.options.failProgram.push_back({y, *unused});
            // Now and then on every socket, so no socket is left.
            if (rng.Between(0, 3) == 0)
                for (int s = 1; s <= 4; ++s)
                    if (s != x) failTarget(s);
            break;
        }
        case CaseKind::EraseFailure: {
            withinEverywhere();
            BlockSet badX = BadOf(c, x), badY = BadOf(c, y);
            u32 good;
            do good = rng.Between(0, kLastBlock);
            while (badX.count(good));
            c.options.failErase.push_back({x, good});
            if (badY.empty()) {
                // A bad block after every partition and the image, so the
                // scheme's allowance stays as it was.
                badY.insert(kLastBlock - rng.Between(0, 15));
                SetBad(c, y, badY);
            }
            auto it = badY.begin();
            std::advance(it, long(rng.Between(0, u32(badY.size()) - 1)));
            c.options.failErase.push_back({y, *it});
            if (rng.Between(0, 3) == 0)
                for (int s = 1; s <= 4; ++s) {
                    BlockSet badS = BadOf(c, s);
                    do good = rng.Between(0, kLastBlock);
                    while (badS.count(good));
                    c.options.failErase.push_back({s, good});
                }
            break;
        }
        case CaseKind::BitFlipsWithinLimit: {
            // The engine takes limits up to 14.
            u32 allowed = rng.Between(1, 14);
            c.extraSettings[kErrorBitsSetting] = allowed;
            c.options.bitflips[x] = allowed;
            c.options.bitflips[y] = rng.Between(1, allowed);
            break;
        }
        case CaseKind::BitFlipsBeyondLimit: {
            // Counts past 15 and 16 too: the FPGA counts bit errors in four bits.
            u32 allowed = rng.Between(0, 3) ? rng.Between(0, 14) : 0;
            if (allowed) c.extraSettings[kErrorBitsSetting] = allowed;
            c.options.bitflips[x] = allowed + (rng.Between(0, 1) ? 1 : rng.Between(2, 20));
            if (allowed) c.options.bitflips[y] = allowed;
            if (rng.Between(0, 3) == 0)
                for (int s = 1; s <= 4; ++s) c.options.bitflips[s] = allowed + rng.Between(1, 20);
            break;
        }
        case CaseKind::EmptySocket:
            withinEverywhere();
            c.options.sockets.erase(x);
            c.options.badBlocks.erase(x);
            break;
        case CaseKind::PartialSelection:
            withinEverywhere();
            c.options.hasBlockRange = true;
            c.options.firstBlock = rng.Between(0, imageBlocks - 2);
            c.options.lastBlock = rng.Between(c.options.firstBlock, imageBlocks - 1);
            break;
        case CaseKind::FailingDevice:
            withinEverywhere();
            if (rng.Between(0, 1))
                c.options.stuckBusy.insert(x);
            else
                c.options.wrongId.insert(x);
            break;
    }
    // Bad-block lists of the nandjob command line are ascending.
    for (auto it = c.options.badBlocks.begin(); it != c.options.badBlocks.end();)
        it = it->second.empty() ? c.options.badBlocks.erase(it) : std::next(it);
}

}  // namespace

namespace {

// Each kind of case, and whether its job ends with a read. The read (each
// socket in turn, the others taken out) is the costliest operation of a
// job, half its time; it runs where it can find what the verify cannot:
// image data moved by bad blocks, a part selection, pages read with flipped
// bits. Where the sockets that pass hold what another reading case holds
// (a clean device; one socket refused, failing or empty, a failed program
// or erase, bit flips beyond the limit, which leave the other sockets as
// scattered bad blocks or flips within the limit do), the verify covers it.
struct CaseKindRow {
    CaseKind kind;
    const char* name;
    bool reads;
};

const CaseKindRow kCaseKinds[] = {
    {CaseKind::Clean, "clean devices", false},
    {CaseKind::ScatteredWithinLimit, "scattered bad blocks within the limit", true},
    {CaseKind::OneBeyondLimit, "one bad block beyond the limit", false},
    {CaseKind::AdjacentRuns, "runs of adjacent bad blocks", true},
    {CaseKind::FirstAndLastBlocks, "bad blocks at block 0 and the device end", true},
    {CaseKind::ProgramFailure, "program failure", false},
    {CaseKind::EraseFailure, "erase failure", false},
    {CaseKind::BitFlipsWithinLimit, "bit flips within the verify limit", true},
    {CaseKind::BitFlipsBeyondLimit, "bit flips beyond the verify limit", false},
    {CaseKind::EmptySocket, "one empty socket", false},
    {CaseKind::PartialSelection, "part of the image selected", true},
    {CaseKind::FailingDevice, "a device stuck busy or answering a wrong ID", false},
};

const CaseKindRow& RowOf(CaseKind kind) {
    for (const CaseKindRow& row : kCaseKinds)
        if (row.kind == kind) return row;
    return kCaseKinds[0];
}

}  // namespace

const std::vector<CaseKind>& AllCaseKinds() {
    static const std::vector<CaseKind> kinds = [] {
        std::vector<CaseKind> all;
        for (const CaseKindRow& row : kCaseKinds) all.push_back(row.kind);
        return all;
    }();
    return kinds;
}

const char* CaseKindName(CaseKind kind) { return RowOf(kind).name; }

namespace {

ConformanceCase NewCase(const SchemeRules& rules, u32 schemeId, CaseKind kind, u64 seed, const FixtureImage& image) {
    ConformanceCase c;
    c.kind = kind;
    c.seed = seed;
    c.schemeId = schemeId;
    c.options.quiet = true;
    c.options.settings = rules.settings;
    c.options.stringSettings = rules.stringSettings;
    c.options.markBytes = rules.markBytes;
    if (!image.IsDefault()) {
        c.options.hasImageData = true;
        c.options.imageData = image.Bytes();
        c.imageFile = image.File();
    }
    // Flipped bits would fail the blank check before the verify is reached.
    bool flips = kind == CaseKind::BitFlipsWithinLimit || kind == CaseKind::BitFlipsBeyondLimit;
    c.options.operations = {Operation::Erase};
    if (!flips) c.options.operations.push_back(Operation::Blank);
    c.options.operations.push_back(Operation::Program);
    c.options.operations.push_back(Operation::Verify);
    if (RowOf(kind).reads) c.options.operations.push_back(Operation::Read);
    return c;
}

// stream-error: on the streamed path the job ends once the blank check,
// program or verify of a socket that power-up and erase left reaches an
// image block with pages of the scheme's own.
bool ReachesOwnPageOnStream(const ConformanceCase& c, const SchemeRules& rules) {
    if (!rules.streamErrorCode || c.options.fpga != nandjob::FpgaKind::Stream) return false;
    bool socketLeft = false;
    for (int s = 1; s <= 4; ++s) {
        const SocketExpectation& e = c.expect[s];
        socketLeft |= e.present && !(e.fails && (e.stage == "powerup" || e.stage == "erase"));
    }
    if (!socketLeft) return false;
    for (const auto& layout : c.layouts)
        for (const auto& t : layout.second.target)
            for (const PageRange& own : rules.ownPages)
                if (t.first >= own.firstBlock && t.first <= own.lastBlock) return true;
    return false;
}

// The settings, the layouts and what must come of each socket, once the
// case's faults are drawn.
void CompleteCase(ConformanceCase& c, const SchemeRules& rules, u32 imageBlocks) {
    for (const auto& s : c.extraSettings) c.options.settings[s.first] = s.second;
    c.options.settings[nandjob::kSchemeSetting] = c.schemeId;
    ComputeLayouts(c, rules, imageBlocks);

    bool anyLeft = false;
    for (int socket = 1; socket <= 4; ++socket) {
        c.expect[socket] = ExpectSocket(c, rules, socket);
        bool deviceFails = c.options.stuckBusy.count(socket) || c.options.wrongId.count(socket);
        anyLeft |= c.expect[socket].present && !deviceFails && !c.layouts[socket].refusedByListChecks;
    }
    c.expectErrorExit = !anyLeft || rules.refusesDevice;
    c.expectErrorCode = rules.refusesDevice ? rules.refusalCode : kNoSocketLeftError;
    if (!c.expectErrorExit && ReachesOwnPageOnStream(c, rules)) {
        c.expectErrorExit = true;
        c.expectErrorCode = rules.streamErrorCode;
        c.errorExitWhy = "the streamed path reaches a page of the scheme's own";
    }
}

}  // namespace

ConformanceCase MakeCase(const SchemeRules& rules, u32 schemeId, CaseKind kind, u64 seed, const FixtureImage& image) {
    ConformanceCase c = NewCase(rules, schemeId, kind, seed, image);
    Rng rng(seed);
    DrawFaults(c, rules, rng, image.Blocks());
    // Each case runs on one of the FPGA generations, so every program and
    // verify path meets every scheme.
    const nandjob::FpgaKind fpgas[] = {nandjob::FpgaKind::Standard, nandjob::FpgaKind::Fast,
                                       nandjob::FpgaKind::Stream};
    c.options.fpga = fpgas[rng.Between(0, 2)];
    CompleteCase(c, rules, image.Blocks());
    return c;
}

ConformanceCase MakeCaseWithBadBlocks(const SchemeRules& rules, u32 schemeId,
                                      const std::map<int, std::vector<u32>>& bad, const FixtureImage& image,
                                      const std::vector<nandjob::SocketBlock>& failErase) {
    ConformanceCase c = NewCase(rules, schemeId, CaseKind::Clean, 0, image);
    c.options.badBlocks = bad;
    c.options.failErase = failErase;
    CompleteCase(c, rules, image.Blocks());
    return c;
}

std::string CommandLine(const ConformanceCase& c, const SchemeRules& rules) {
    std::ostringstream line;
    line << "nandjob --scheme " << c.schemeId;
    // Files of the source tree relative to it, as run from its top.
    const std::string root = std::string(NANDMOD_SOURCE_DIR) + "/";
    auto relative = [&](const std::string& file) {
        return file.rfind(root, 0) == 0 ? file.substr(root.size()) : file;
    };
    for (const std::string& defaults : rules.defaultFiles) line << " --settings " << relative(defaults);
    if (!rules.settings.empty() || !rules.stringSettings.empty()) line << " --settings " << relative(rules.path);
    if (!c.imageFile.empty()) line << " --image " << relative(c.imageFile);
    for (const auto& s : c.extraSettings) line << " --set '" << s.first << "=" << s.second << "'";
    const nandjob::JobOptions& o = c.options;
    if (o.sockets.size() != 4) {
        line << " --sockets ";
        const char* comma = "";
        for (int s : o.sockets) line << comma << s, comma = ",";
    }
    for (const auto& bad : o.badBlocks) {
        line << " --bad " << bad.first << ":";
        const char* comma = "";
        for (u32 b : bad.second) line << comma << b, comma = ",";
    }
    if (!o.markBytes.empty() && !o.badBlocks.empty()) {
        line << " --mark-bytes ";
        const char* comma = "";
        for (u32 byte : o.markBytes) line << comma << byte, comma = ",";
    }
    for (const auto& f : o.failProgram) line << " --fail-program " << f.socket << ":" << f.block;
    for (const auto& f : o.failErase) line << " --fail-erase " << f.socket << ":" << f.block;
    for (const auto& f : o.bitflips) line << " --bitflips " << f.first << ":" << f.second;
    for (int s : o.stuckBusy) line << " --stuck-busy " << s;
    for (int s : o.wrongId) line << " --wrong-id " << s;
    if (o.fpga == nandjob::FpgaKind::Standard) line << " --fpga standard";
    if (o.fpga == nandjob::FpgaKind::Fast) line << " --fpga fast";
    if (o.fpga == nandjob::FpgaKind::Stream) line << " --fpga stream";
    if (o.hasBlockRange) line << " --blocks " << o.firstBlock << "-" << o.lastBlock;
    line << " --out out/conformance";
    for (Operation op : o.OperationsToRun()) line << " " << nandjob::OperationName(op);
    return line.str();
}

}  // namespace conformance
