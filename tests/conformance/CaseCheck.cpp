#include "CaseCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "DeviceGeometry.h"
#include "JobHost.h"
#include "JobRunner.h"
#include "LM_Phapi.h"
#include "NandDevice.h"
#include "NandFpga.h"
#include "SimProgrammer.h"

namespace conformance {
namespace {

using nandjob::kMainBytes;
using nandjob::kPageBytes;
using nandjob::kPagesPerBlock;

constexpr size_t kMostFindingsPerSocket = 6;

struct Findings {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
};

std::string Where(u32 block, u32 page) { return "block " + std::to_string(block) + " page " + std::to_string(page); }

u32 Bit(int hostSocket) { return 1u << (4 - hostSocket); }

// Only bad-block marks (bytes 0x00 in an otherwise erased page) or, where the
// scheme fills bad blocks, zeros.
bool IsMarkOrZeroPage(const std::vector<u8>& bytes, bool zeroFill) {
    bool mainErased = std::all_of(bytes.begin(), bytes.begin() + kMainBytes, [](u8 v) { return v == 0xFF; });
    bool onlyMarks = std::all_of(bytes.begin(), bytes.end(), [](u8 v) { return v == 0xFF || v == 0x00; });
    return onlyMarks && (mainErased || zeroFill);
}

u32 DifferingBits(const u8* a, const u8* b, size_t n) {
    u32 bits = 0;
    for (size_t i = 0; i < n; ++i)
        for (u8 d = u8(a[i] ^ b[i]); d; d = u8(d & (d - 1))) ++bits;
    return bits;
}

// The first socket-fail report that names the socket, and the job step it
// came from; false when none does.
bool FirstReport(const nandjob::JobResult& result, int s, std::string& stage, nandjob::SocketFailRecord& report) {
    for (const auto& op : result.operations)
        for (const auto& r : op.socketFails)
            if (r.mask & Bit(s)) {
                stage = op.name;
                report = r;
                return true;
            }
    return false;
}

void CheckJobOutcome(const ConformanceCase& c, const nandjob::JobResult& result, Findings& f) {
    bool anyFails = false;
    for (int s = 1; s <= 4; ++s) anyFails |= c.expect[s].fails;
    int expectedExit = c.expectErrorExit ? nandjob::kExitErrorExit : anyFails ? nandjob::kExitFailed : nandjob::kExitPass;
    if (result.exitStatus != expectedExit)
        f.Add("job ended with exit status " + std::to_string(result.exitStatus) + " (" + result.message +
              "), expected " + std::to_string(expectedExit) +
              (c.expectErrorExit ? " (the error exit with code " + std::to_string(c.expectErrorCode) + ")" : ""));
    if (result.hasError && !(c.expectErrorExit && result.error.code == c.expectErrorCode))
        f.Add("the module took its error exit: code " + std::to_string(result.error.code) + " at " +
              result.error.file + ":" + std::to_string(result.error.line) + " \"" + result.error.message + "\"");
    if (c.expectErrorExit) return;

    for (int s = 1; s <= 4; ++s) {
        const SocketExpectation& e = c.expect[s];
        const nandjob::SocketSummary& got = result.sockets[s - 1];
        const std::string socket = "socket " + std::to_string(s);
        if (!e.present) {
            if (got.failed) f.Add(socket + " holds no device but was failed");
            continue;
        }
        std::string stage;
        nandjob::SocketFailRecord report{};
        bool reported = FirstReport(result, s, stage, report);
        std::ostringstream first;
        if (reported)
            first << " (first report: " << stage << ", operation " << report.operation << ", address 0x" << std::hex
                  << report.address << std::dec << ", detail " << report.detail << ")";
        if (got.failed != e.fails)
            f.Add(socket + (got.failed ? " failed" + first.str() : std::string(" passed")) + ", expected it to " +
                  (e.fails ? "fail at " + e.stage + " (" + e.why + ")" : std::string("pass")));
        else if (e.fails && (stage != e.stage || report.operation != e.op))
            f.Add(socket + " was failed" + first.str() + ", expected at " + e.stage + " with operation " +
                  std::to_string(e.op) + " (" + e.why + ")");
    }
}

// Where image block `ib` page `ip` belongs, in words.
std::string Expected(const SocketLayout& layout, u32 ib, u32 ip) {
    if (layout.Moves(ib, ip)) {
        u32 at = layout.DevicePage(ib, ip, 0);
        if (at == SocketLayout::kPageNotProgrammed) return "nowhere (the job does not program it)";
        return "device " + Where(at / kPagesPerBlock, at % kPagesPerBlock);
    }
    u32 block = layout.target.at(ib);
    if (block != kAnyInRange) return "device " + Where(block, ip);
    return "page " + std::to_string(ip) + " of a good block in " + std::to_string(layout.rangeFirst) + "-" +
           std::to_string(layout.rangeLast) + " that holds no other image block";
}

// A page of the scheme's own stands where one of the fixture's own-pages
// belongs: page `p` of the device block of an image block it names.
bool OwnPageAt(const SocketLayout& layout, const SchemeRules& rules, u32 block, u32 p) {
    for (const auto& t : layout.target)
        if (rules.OwnPage(t.first, p) && layout.Fits(t.first, block)) return true;
    return false;
}

// sector-layout: the image page as the device holds it, in 528-byte
// sectors (sector k: main bytes 512k .. 512k + 511, then spare bytes
// 16k .. 16k + 15); otherwise the image page as it stands.
const u8* DevicePageOf(const SchemeRules& rules, const FixtureImage& image, u32 block, u32 page,
                       std::vector<u8>& sectored) {
    const u8* raw = image.Page(block, page);
    if (!rules.sectorLayout) return raw;
    constexpr u32 kSectorMain = 512, kSectorSpare = 16;
    sectored.clear();
    for (u32 k = 0; k < kMainBytes / kSectorMain; ++k) {
        sectored.insert(sectored.end(), raw + kSectorMain * k, raw + kSectorMain * (k + 1));
        sectored.insert(sectored.end(), raw + kMainBytes + kSectorSpare * k, raw + kMainBytes + kSectorSpare * (k + 1));
    }
    return sectored.data();
}

// The socket's device contents, page by page.
void CheckDevice(const ConformanceCase& c, const SchemeRules& rules, const FixtureImage& image, int s, bool failed,
                 const std::vector<nandjob::DumpedPage>& dump, Findings& f) {
    const std::string socket = "socket " + std::to_string(s) + ": ";
    const SocketLayout& layout = c.layouts.at(s);
    const SocketExpectation& e = c.expect[s];
    // The bad blocks the scheme sees (none where it reads marks elsewhere).
    std::set<u32> bad, factoryBad;
    auto badIt = c.options.badBlocks.find(s);
    if (badIt != c.options.badBlocks.end()) factoryBad.insert(badIt->second.begin(), badIt->second.end());
    if (!rules.readsMarksElsewhere) bad = factoryBad;

    // One line for the first page of a device block that breaks a rule, a
    // count for the block's other pages.
    std::map<u32, u32> furtherPages;
    auto addAt = [&](u32 block, const std::string& line) {
        if (furtherPages.count(block)) {
            ++furtherPages[block];
            return;
        }
        furtherPages[block] = 0;
        if (furtherPages.size() <= kMostFindingsPerSocket) f.Add(socket + line);
    };
    std::map<u32, std::set<u32>> imageBlocksOf;   // device block -> image blocks found in it
    std::map<u32, std::set<u32>> deviceBlocksOf;  // image block -> device blocks it was found in
    std::set<u32> ownPageBlocks;                  // device blocks holding pages the scheme built
    std::map<u32, const std::vector<u8>*> stored;
    for (const nandjob::DumpedPage& page : dump) {
        u32 block = page.page / kPagesPerBlock, p = page.page % kPagesPerBlock;
        stored[page.page] = &page.bytes;
        u32 ib = 0, ip = 0;
        // An own page is the scheme's even where it kept the image's bytes,
        // or holds a copy of another image page.
        bool isImage =
            image.Find(page.bytes.data(), ib, ip) && !rules.OwnPage(ib, ip) && !OwnPageAt(layout, rules, block, p);
        bool markOrZero = IsMarkOrZeroPage(page.bytes, rules.zeroFillsBadBlocks);
        if (bad.count(block) && !rules.writesOverBadBlocks && !markOrZero) {
            addAt(block, "factory-bad " + Where(block, p) + " was programmed" +
                (isImage ? " with image " + Where(ib, ip) : std::string(" with data of the scheme's own")));
            continue;
        }
        if (isImage) {
            // A page the layout puts in one place is checked for that place.
            const bool moved = layout.Moves(ib, ip);
            if (!moved) {
                imageBlocksOf[block].insert(ib);
                deviceBlocksOf[ib].insert(block);
            }
            if (!moved && !layout.target.count(ib))
                addAt(block, "image " + Where(ib, ip) + " is at device " + Where(block, p) +
                    ", but the job must not program that image block");
            else if (moved ? layout.DevicePage(ib, ip, 0) != page.page : !layout.Fits(ib, block) || ip != p)
                addAt(block, "image " + Where(ib, ip) + " is at device " + Where(block, p) + ", expected " +
                    Expected(layout, ib, ip));
            else {
                size_t compared = rules.buildsOwnPages ? kMainBytes : kPageBytes;
                std::vector<u8> sectored;
                if (!std::equal(page.bytes.begin(), page.bytes.begin() + long(compared),
                                DevicePageOf(rules, image, ib, ip, sectored)))
                    addAt(block, "image " + Where(ib, ip) + " at device " + Where(block, p) + " differs from the image");
            }
            continue;
        }
        if (factoryBad.count(block) && markOrZero) continue;  // the maker's marks (and zero fill)
        if (OwnPageAt(layout, rules, block, p)) continue;
        if (rules.buildsOwnPages) {
            if (bad.count(block)) addAt(block, "a page of the scheme's own is on factory-bad " + Where(block, p));
            ownPageBlocks.insert(block);
            continue;
        }
        addAt(block, "device " + Where(block, p) + " holds data that is neither an image page nor a mark");
    }
    for (const auto& more : furtherPages)
        if (more.second && furtherPages.size() <= kMostFindingsPerSocket)
            f.Add(socket + "  and " + std::to_string(more.second) + " more pages of device block " +
                  std::to_string(more.first));
    if (furtherPages.size() > kMostFindingsPerSocket)
        f.Add(socket + "  and " + std::to_string(furtherPages.size() - kMostFindingsPerSocket) +
              " more device blocks");
    auto add = [&](const std::string& line) { f.Add(socket + line); };
    for (const auto& held : imageBlocksOf)
        if (held.second.size() > 1)
            add("device block " + std::to_string(held.first) + " holds pages of " + std::to_string(held.second.size()) +
                " image blocks");
    for (const auto& spread : deviceBlocksOf)
        if (spread.second.size() > 1)
            add("image block " + std::to_string(spread.first) + " is found in " +
                std::to_string(spread.second.size()) + " device blocks");
    for (u32 block : ownPageBlocks)
        if (imageBlocksOf.count(block))
            add("device block " + std::to_string(block) + " holds image data and pages of the scheme's own");

    // A socket the job failed, as expected or not, owes no complete image.
    if (e.fails || failed) return;
    for (const auto& t : layout.target) {
        u32 device = t.second;
        if (device == kAnyInRange) {
            auto found = deviceBlocksOf.find(t.first);
            if (found == deviceBlocksOf.end()) {
                add("image block " + std::to_string(t.first) + " is missing: expected on " + Expected(layout, t.first, 0));
                continue;
            }
            device = *found->second.begin();
        }
        for (u32 p = 0; p < kPagesPerBlock; ++p) {
            const u32 at = layout.DevicePage(t.first, p, device);
            if (at == SocketLayout::kPageNotProgrammed) continue;
            if (!image.Erased(t.first, p) && !rules.OwnPage(t.first, p) && !stored.count(at)) {
                add("image " + Where(t.first, p) + " is missing from device " +
                    Where(at / kPagesPerBlock, at % kPagesPerBlock));
                break;
            }
        }
    }
}

// The read of a boot-top placement leaves its boot blocks out.
bool ReadCovers(const SchemeRules& rules, u32 imageBlock) { return imageBlock < BootTopFirstBlock(rules); }

// The image block and page whose read-back shows moved image page `p` of
// block `ib`; false when no block the job reads holds it.
bool ReadPlaceOfMovedPage(const SocketLayout& layout, u32 ib, u32 p, u32& readBlock, u32& readPage) {
    const u32 at = layout.DevicePage(ib, p, 0);
    if (at == SocketLayout::kPageNotProgrammed) return false;
    for (const auto& t : layout.target)
        if (t.second == at / kPagesPerBlock) {
            readBlock = t.first;
            readPage = at % kPagesPerBlock;
            return true;
        }
    return false;
}

// What the host read back from the socket: the image of every block the job
// programmed, within the bits the device flips on reading.
void CheckReadBack(const ConformanceCase& c, const SchemeRules& rules, const FixtureImage& image, int s,
                   const nandjob::JobResult& result, Findings& f) {
    const std::string socket = "socket " + std::to_string(s) + ": ";
    auto read = result.readBack.find(s);
    if (read == result.readBack.end()) {
        f.Add(socket + "nothing was read back");
        return;
    }
    u32 tolerated = 0;
    auto flips = c.options.bitflips.find(s);
    if (flips != c.options.bitflips.end()) tolerated = flips->second;
    // The read covers the host's selection, or the image.
    const u32 first = c.options.hasBlockRange ? c.options.firstBlock : 0;
    const u32 last = c.options.hasBlockRange ? c.options.lastBlock : 0xFFFFFFFFu;
    const SocketLayout& layout = c.layouts.at(s);
    for (const auto& t : layout.target)
        for (u32 p = 0; p < kPagesPerBlock && t.first >= first && t.first <= last && ReadCovers(rules, t.first);
             ++p) {
            if (rules.OwnPage(t.first, p)) continue;
            // The read gives each block the device block it lands on: a moved
            // page is read where that block's page stands.
            u32 readBlock = t.first, readPage = p;
            if (layout.Moves(t.first, p) && !ReadPlaceOfMovedPage(layout, t.first, p, readBlock, readPage)) continue;
            if (readBlock < first || readBlock > last) continue;
            size_t at = (size_t(readBlock - first) * kPagesPerBlock + readPage) * kPageBytes;
            if (at + kPageBytes > read->second.size()) {
                f.Add(socket + "read-back ends before image " + Where(t.first, p));
                return;
            }
            std::vector<u8> sectored;
            u32 bits = DifferingBits(DevicePageOf(rules, image, t.first, p, sectored), read->second.data() + at,
                                     kPageBytes);
            if (bits > tolerated) {
                f.Add(socket + "read-back of image " + Where(t.first, p) + " differs in " + std::to_string(bits) +
                      " bits");
                return;
            }
        }
}

// read-window: every image block of the read that the layout does not place
// (outside the window, or left out for a bad block) reads back erased.
void CheckReadLeavesOut(const ConformanceCase& c, int s, const nandjob::JobResult& result, Findings& f) {
    auto read = result.readBack.find(s);
    if (read == result.readBack.end()) return;
    const u32 first = c.options.hasBlockRange ? c.options.firstBlock : 0;
    const SocketLayout& layout = c.layouts.at(s);
    const size_t blockBytes = size_t(kPagesPerBlock) * kPageBytes;
    for (size_t at = 0; at + blockBytes <= read->second.size(); at += blockBytes) {
        const u32 block = first + u32(at / blockBytes);
        if (layout.target.count(block)) continue;
        const auto begin = read->second.begin() + long(at);
        const auto written = std::find_if(begin, begin + long(blockBytes), [](u8 v) { return v != 0xFF; });
        if (written == begin + long(blockBytes)) continue;
        const u32 page = u32((written - begin) / kPageBytes);
        f.Add("socket " + std::to_string(s) + ": read-back of " + Where(block, page) +
              ", which the scheme leaves out, is not erased");
        return;
    }
}

void CheckBooks(sim::SimProgrammer* programmer, const nandjob::JobResult& result, Findings& f) {
    if (result.partialProgramViolations)
        f.Add(std::to_string(result.partialProgramViolations) + " page programs beyond what the device allows");
    if (!programmer) {
        f.Add("the job left no simulated programmer to inspect");
        return;
    }
    const sim::HostStub& host = programmer->Host();
    if (host.LiveAllocations())
        f.Add(std::to_string(host.LiveAllocations()) + " host allocations not returned when the module was destroyed");
    if (host.BadFrees()) f.Add(std::to_string(host.BadFrees()) + " host frees of buffers the host never handed out");
    if (LM_Phapi::AlignedBufLiveCount())
        f.Add(std::to_string(LM_Phapi::AlignedBufLiveCount()) + " object-pool blocks not returned");
}

// A refusal comes before any block is erased or programmed.
void CheckNothingWritten(const ConformanceCase& c, sim::SimProgrammer* programmer, Findings& f) {
    if (!programmer) return;
    for (int s : c.options.sockets) {
        const sim::NandDevice* device = programmer->Fpga().Device(4 - s);
        if (!device) continue;
        const sim::NandDevice::Counters& done = device->Stats();
        if (done.erases || done.programs)
            f.Add("socket " + std::to_string(s) + ": the scheme refused the device after " +
                  std::to_string(done.erases) + " block erases and " + std::to_string(done.programs) +
                  " page programs");
    }
}

}  // namespace

std::vector<std::string> ReadLeftOutFindings(const ConformanceCase& c, int s, const nandjob::JobResult& result) {
    Findings f;
    CheckReadLeavesOut(c, s, result, f);
    return f.lines;
}

std::vector<std::string> RunAndCheck(ConformanceCase& c, const SchemeRules& rules, const FixtureImage& image) {
    Findings f;
    std::vector<u8> bytes;
    u64 givenBytes = 0;
    std::string error;
    if (!nandjob::LoadJobImage(c.options, bytes, givenBytes, error)) {
        f.Add("the job's image: " + error);
        return f.lines;
    }
    std::vector<u8>().swap(c.options.imageData);
    nandjob::JobHost job(c.options, std::move(bytes), givenBytes);
    nandjob::JobResult result = job.Run(nullptr, false);
    CheckBooks(sim::SimProgrammer::Current(), result, f);
    CheckJobOutcome(c, result, f);
    if (rules.refusesDevice) CheckNothingWritten(c, sim::SimProgrammer::Current(), f);
    if (c.expectErrorExit) return f.lines;

    bool read = false;
    for (const auto& op : result.operations) read |= op.name == "read";
    // One socket's dump at a time: a whole device's pages are large.
    for (int s = 1; s <= 4; ++s) {
        const bool present = result.sockets[s - 1].present;
        if (!c.expect[s].present) {
            if (present) f.Add("socket " + std::to_string(s) + " holds no device but the job found one");
            continue;
        }
        if (!present) {
            f.Add("socket " + std::to_string(s) + " holds a device but the job found none");
            continue;
        }
        bool failed = result.sockets[s - 1].failed;
        CheckDevice(c, rules, image, s, failed, job.DumpOf(s), f);
        if (read && !c.expect[s].fails && !failed) CheckReadBack(c, rules, image, s, result, f);
        if (read && !c.expect[s].fails && !failed && rules.leavesOutBadOnAnySocket)
            CheckReadLeavesOut(c, s, result, f);
    }
    return f.lines;
}

}  // namespace conformance
