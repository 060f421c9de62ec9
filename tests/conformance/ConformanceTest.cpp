// Holds every registered bad-block scheme to the module's promise: whatever
// the devices' bad blocks and failures, no image data is lost or misplaced
// and no socket is harmed silently.
//
// The registry itself names the schemes (a scheme registered later is picked
// up without a change here); the build makes one ctest entry per fixture
// file (conformance.scheme_<id>), and SchemeFixtures checks that fixtures and
// registry match. Each scheme runs a set of whole program jobs (erase, blank
// check, program, verify and, where it can find something, read) through
// nandjob's own job host on four simulated sockets, with nandjob's default
// image, every page of which names its image block and page, or the
// fixture's own. The cases draw factory bad blocks and faults from a seed:
// bad blocks scattered within the scheme's limit and one beyond it, runs of
// adjacent bad blocks, bad blocks at block 0 and at the device end, a program
// and an erase failure, bit flips within and beyond the verify limit, one
// empty socket, part of the image selected by the host, a device stuck busy
// or answering a wrong ID; each case runs on one of the three FPGA
// generations. What must come of each job is worked out here from the
// fixture alone, never from the scheme's code; the job is then judged from
// its report, the device dumps, the read-back and the host's and object
// pool's books (CaseCheck.cpp lists the invariants).
//
// Every failure names the scheme, the case, its seed and the nandjob
// command line that runs the same job (with --out, for the dumps).
// NANDMOD_CONFORMANCE_SEED=N changes the base seed from which each case's
// seed is drawn; NANDMOD_CONFORMANCE_ROUNDS=N runs N sets of cases per
// scheme (1 unless set), for a longer search; NANDMOD_CONFORMANCE_FIXTURES=DIR
// reads the fixtures from DIR instead (to try a draft fixture).
//
// Fixtures: tests/conformance/fixtures/<id>.txt, one per registered scheme.
// A fixture is a nandjob settings file: NAME=VALUE lines (a value in double
// quotes is a text) are the settings of a valid job for the scheme, "#"
// starts a comment, and `nandjob --settings FILE` reads it as it stands. A
// fixture that gives "QMP Partition N" rows (or uses placement partitions)
// gives only the rows it uses, each whole: the harness reads
// tests/conformance/defaults/unused-partitions.txt (every row unused) first.
// Lines that open with "#@" are the harness's rules for the scheme, one a
// line:
//   #@ placement one-to-one|skip|partitions|remap FIRST LAST [+C-D]
//        where image block b belongs on a socket (skip unless given): block
//        b whatever its state; the (b + 1)-th good block; for "QMP
//        Partition N Start/End/Length" settings, the data blocks [Start,
//        Start + Length) on the first good blocks of [Start, End], other
//        image blocks unprogrammed, a range with more bad blocks than
//        End - Start + 1 - Length failing the socket at power-up; remap:
//        block b when that is good, otherwise a good block of [FIRST, LAST]
//        that holds no other image block (range, goodness and uniqueness are
//        checked, not which block), a socket with more bad user blocks
//        (blocks below FIRST) than good blocks in the range failing at
//        power-up; with +C-D (C <= D < FIRST) the good blocks of C..D that
//        the job writes no image block on (beyond the image or outside the
//        host's selection) also take replacements and count with the range.
//        Placements are rows of one table (Layout.cpp).
//   #@ placement boot-top N
//        the last N of the blocks the scheme programs (1024 - max-bad on
//        this device, so with max-bad 20 image blocks 1000-1003 for N 4) on
//        the N highest good blocks of the socket, in ascending order; the
//        other image blocks skip from block 0; the read leaves the N out.
//        Needs max-bad.
//   #@ partition-settings PREFIX FIRST
//        the partition rows are "<PREFIX> Partition <n> Start/End/Length"
//        with n counted from FIRST (0 or 1): from 1, rows 1-16; from 0, as
//        many as "<PREFIX> Max Partitions" (16 without it). The fixture gives
//        every row the scheme reads: the unused-row defaults do not apply.
//   #@ placement remap-all FIRST LAST
//        as remap, but every listed bad block, those of the range included,
//        takes a good block of the range: a socket with more bad blocks than
//        good blocks in [FIRST, LAST] fails at power-up
//   #@ placement gbbm
//        from the "RBA area: Start block" and "Number of blocks", "Unlocked
//        area: Start block" and "UBA area: Start block" settings: image block
//        b below RBA start - UBA start on device block UBA + b when good; bad
//        blocks below the unlocked start take, in list order, good blocks
//        counting down from below the device's highest good block, those from
//        the unlocked start to the RBA start good blocks counting up from above
//        RBA block 2; the next three image blocks are the control blocks: the
//        lowest good block from the RBA start, the next good block and the
//        device's highest good block
//   #@ placement gbbm-six
//        as gbbm with six control blocks: the four lowest good blocks from
//        the RBA start and the device's two highest good blocks; locked-area
//        replacements count down from below the second of those, unlocked
//        ones up from above the fourth RBA block
//   #@ placement xsr-boot
//        as gbbm-six without a user area setting: image blocks 0 to
//        "BootCode SizeBlock" - 1 on the first good blocks of 0..7 (blocks up
//        to 7 are not written; more bad blocks in 0..7 than 8 - the boot size
//        fail the socket at power-up), blocks from 8 to the RBA start in
//        place or replaced (locked area from 8)
//   #@ placement pocketmory
//        from "PocketMory N Start/End/Length" (N = 1..7, one bank): the pads
//        before partitions 1 to 6 and after partition 7's data are not
//        written (block 0 and partition 5's first block are); the
//        table-of-contents block on the first good block of partition 2;
//        partition 3's data on its good pairs in order; a bad block of the
//        data of partitions 4 and 7 on block S6 + i, i its place among the bad
//        blocks of S4..S5-1 then S7..1023; partition 5's first block (one
//        plane: a flag byte per pair, holding the later block's state) on the
//        pair of the first byte that says good, on its first block or, when
//        that is bad, the later one; in place when no byte says good. A
//        socket fails at power-up when partition 2 lacks good blocks,
//        partition 3 lacks good pairs, partitions 4 and 7 have more bad
//        blocks than E6 - S6 or a written block's replacement is bad, the
//        context block is bad, or a block the job writes (in the image and
//        selected; block 0 and the context block always) has no good place;
//        a bad block of S6..S7-1 is left out on its socket
//   #@ placement shifted-by-one-page TABLE
//        device page p of user block b (b < TABLE) holds image page p + 1 of
//        b, its last page image page 0 of b + 1 (selected or not); a bad user
//        block is on the next good block counting down from below the table
//        block, the highest good block and at least TABLE - 1; image block
//        TABLE, when the image has it, stands for the table block, whose page
//        0 holds image page 0 of block 0 (otherwise that page is not
//        written); the read gives the device's pages as they stand; a socket
//        whose bad blocks, with the bad run counted down from the last block
//        added, reach 1023 - TABLE, or whose replacement would fall below
//        TABLE, fails at power-up
//   #@ placement mtk-file-trans
//        from the "MTK Partition N" settings: E the end of the last code
//        partition (CodeFlag 1), F the Start of the first one with CodeFlag
//        0, R its Size / 256, L its "Max blocks" (or MFlag); image blocks 0 ..
//        E - 1 on the (b + 1)-th good block, failing the socket at power-up
//        when block E - 1 lands at or above F; region k's pattern block
//        (image block F + L + k) on the first good block from F + 256k; data
//        block F + j, by the j-th little-endian 32-bit value v of page 0 of
//        image block F + L + R (a generated image), in region q = the number
//        of regions whose running capacity (244 less its bad blocks, summed)
//        is at most v, on that region's next good block after its pattern
//        block; more than 244R - L bad blocks in the partition fail the
//        socket; blocks E .. F - 1 and from F + L + R on are not written;
//        the blocks holding own pages are written whatever the host selected
//   #@ placement areas IMG:FIRST-LAST:COUNT[!] ...
//        image blocks IMG .. IMG + COUNT - 1 of each item, in order, on the
//        first COUNT good blocks of device blocks FIRST .. LAST (bad blocks
//        outside the range do not shift them); more bad blocks in the range
//        than LAST - FIRST + 1 - COUNT fail the socket at power-up; image
//        blocks in no item are not written; an item's blocks are written as
//        far as the host selected them, or, with "!", whatever it selected.
//        Items ascending and apart in device order, LAST < 1024
//   #@ placement filled-areas IMG:FIRST-LAST:COUNT[!][>FILL] ...
//        as areas; an item with ">FILL" also puts image blocks FILL, FILL +
//        1, ... on the good blocks of its range after the COUNT its own
//        image blocks take, in order, as far as the range has good blocks
//        (at most LAST - FIRST + 1 - COUNT fill blocks; those that find none
//        are not written); a fill is written as its item is ("!" or the
//        host's selection). FILL + LAST - FIRST + 1 - COUNT <= 1024
//   #@ placement paired-areas PFIRST PLAST ITEM ...
//        as areas, but in the item whose range holds PFIRST .. PLAST (an even
//        count, IMG = FIRST) a device position p walks from FIRST: a single
//        image block goes on the first good block at or after p, p one past
//        it; from image block PFIRST each pair (PFIRST + 2k, PFIRST + 2k + 1)
//        up to PLAST goes on (q, q + 1), q the first of p, p + 2, p + 4, ...
//        with both good, p then q + 2; the item's last image block landing
//        beyond LAST fails the socket at power-up too
//   #@ placement zones ZONE PER FIRST MAXBAD
//        zones z = 0 .. 1024 / ZONE - 1 of ZONE blocks: zone 0 holds image
//        blocks 0 .. FIRST - 1, zone z >= 1 FIRST + (z - 1) PER .. FIRST + z
//        PER - 1; the k-th image block of a zone on its (k + 1)-th good block
//        from the zone's first; more than MAXBAD bad blocks in a zone fail
//        the socket at power-up; image blocks beyond the last zone are not
//        written. FIRST and PER at most ZONE - MAXBAD
//   #@ placement moved-skip FIRST-LAST:DEV ...
//        image block b of FIRST .. LAST on the (DEV + b - FIRST + 1)-th good
//        block from block 0; image blocks in no range are not written; a
//        range whose last image block would land at or beyond the next
//        larger DEV of the rule (the device end for the last) fails the
//        socket at power-up
//   #@ placement skip-from FIRST
//                             image block b >= FIRST on the (b - FIRST + 1)-th
//                             good block from device block 0 (with
//                             selects-partitions whatever the host selected);
//                             the blocks below FIRST are left to other rules
//   #@ sector-layout          every device page holds its image page in
//                             528-byte sectors (sector k: main bytes 512k ..,
//                             then spare bytes 16k ..); pages are compared,
//                             and read back, in that form
//   #@ top-blocks B ...       these image blocks, when the image has them, go
//                             on the socket's highest good blocks, the first
//                             on the highest (besides any placement)
//   #@ not-written B[-B2] ...  these image blocks are never programmed,
//                             whatever the placement and the host's selection
//   #@ placement skip-after N
//        image block b on the (b + N + 1)-th good block: the first N good
//        blocks hold the scheme's own data (builds-own-pages), no image
//        block; zones and limit cases as for skip; skip-after 0 is skip
//   #@ placement mbbs
//        from "ALG_MBBS: Partition N Start/Length/Size" (N from 0, a
//        partition where all three are given) and "ALG_MBBS: BBS 0/1
//        partition" (0 and 1 without them): partitions 0 .. BBS 0 one to
//        one, data block b (Start <= b < Start + Length) on block b when
//        good and not written when bad, no good block failing the socket;
//        partitions BBS 0 + 1 .. BBS 1 by pairs (Start + 2k, Start + 2k + 1)
//        from Start, a data block written to itself only when both of its
//        pair are good, a lone last block never, no good pair failing the
//        socket; later partitions as partitions over [Start, Start + Size -
//        1]; other image blocks are not programmed
//   #@ placement xor-remap
//        as partitions, in image positions: position l is device block
//        ((l x 0x20000 + 0x18000000) XOR 0x1FC00000) / 0x20000, bad when
//        that block is; data block Start + i on the block of the (i + 1)-th
//        good position of its partition; more bad positions than the
//        reserve fail the socket at power-up
//   #@ placement remap-top-pair FIRST LAST
//        as remap, with the scheme's header pair found by a scan of the
//        socket's bad blocks from the highest down, top starting at LAST: a
//        bad block on top moves top down one, a bad block on top - 1 moves it
//        down two (the good top is given up with it), any other ends the
//        scan; the pair is top - 1 and top. Bad user blocks take good blocks
//        of [FIRST, top - 2]; a socket whose pair would fall below FIRST, or
//        with more bad user blocks than good blocks in [FIRST, top - 2],
//        fails at power-up
//   #@ placement areas-then-remap-top-pair FROM FIRST LAST ITEM ...
//        image blocks below FROM by the items of placement areas (ITEM as
//        there, every item below FROM; blocks in no item not programmed);
//        image blocks from FROM as remap-top-pair FIRST LAST, with only the
//        bad blocks of [FROM, FIRST) counted as user blocks that need a
//        replacement. 0 < FROM < FIRST <= LAST < 1024
//   #@ placement hiffs-boot
//        from "BootCode SizeBlock" (0-7), "HiFFS Version" (map blocks, 0
//        taken as 2) and max-bad: R = 1024 - max-bad - map blocks. Image
//        blocks 0 .. BootCode SizeBlock - 1 on the first good blocks of
//        0..7, the rest of 0..7 not written; image blocks 8 .. R - 1 on
//        their own block when good, a bad one on a good block of [R, 1023]
//        that holds no other image block; image blocks R .. R + map blocks
//        - 1 (when the image has them) on the first good blocks from R,
//        whatever the host selected; later image blocks not written. More
//        bad blocks among 1-7 than 8 - BootCode SizeBlock fail the socket
//        at power-up
//   #@ placement read-window FIRST COUNT [moved]
//        device blocks FIRST .. FIRST + COUNT - 1 are the window: image
//        block b on device block b (b in the window) or, moved, image
//        block b < COUNT on device block FIRST + b; a window block that is
//        bad on any socket the job reads marks from (a device that
//        identifies) is written on no socket; other image blocks are not
//        written, and the read gives every image block not written erased
//        pages
//   #@ max-bad N              more than N bad blocks on a socket fail it
//   #@ max-bad-in A-B N       more than N bad blocks among device blocks A-B
//                             fail the socket at power-up (the scheme's own
//                             check, after the list checks); the cases put
//                             N + 1 there on one socket, block 0 good;
//                             repeatable. A-B,C-D,...: a bad block counts
//                             once for each span that holds it; +E-F: N
//                             grows by one for each good block of E..F on
//                             which the job writes no image block
//   #@ block0-must-be-good    a bad block 0 fails the socket
//   #@ required-good-blocks FIRST LAST
//                             a bad block in [FIRST, LAST] fails the socket at
//                             power-up, as a shared list check (no socket
//                             left: the error exit 553); repeatable
//   #@ bad-block-fails-socket B ...
//                             a socket on which one of these device blocks is
//                             bad fails at power-up (operation 6), by the
//                             scheme's own check after the list checks
//   #@ pre-programs B ...     the engine programs and verifies these image
//                             blocks first, within the program operation, so
//                             a socket's bit errors beyond the limit fail it
//                             at program (operation 5) when one of them is
//                             programmed there; a program failure of one of
//                             them is reported with operation 5 as well
//   #@ writes-over-bad-blocks image data may land on factory-bad blocks
//   #@ erases-bad-blocks      the full erase erases bad blocks too (their
//                             marks go, and power-down fails the socket)
//   #@ zero-fills-bad-blocks  bad blocks may hold zero pages
//   #@ selects-partitions     the scheme selects its partitions' data blocks
//                             for programming whatever the host selected
//                             (without it, a partition scheme only takes
//                             blocks out of the host's selection)
//   #@ selects-blocks B[-B2] ... these image blocks are written whatever
//                             the host selected (where the placement, with
//                             top-blocks, puts them with every block
//                             selected); the others follow the host's
//                             selection as the placement says
//   #@ builds-own-pages       the scheme writes pages of its own (tables,
//                             headers); they must stay off bad blocks and off
//                             blocks that hold image data, and the image's
//                             spare area is the scheme's
//   #@ own-pages B[-B2]:P[-P2] ...
//                             these pages of these image blocks are the
//                             scheme's own (headers, list pages, patched boot
//                             structures): they need not match the image,
//                             need not be there (a copy of another image
//                             page may stand there) and may share a device
//                             block with image pages, but stay off bad blocks;
//                             every other image page is checked as before
//   #@ fixed-block IMAGE DEVICE
//                             that image block sits on that device block of
//                             every socket (when the image has it and the
//                             host selects it); repeatable
//   #@ refusal-operation N    the scheme's own power-up refusals of a socket
//                             report operation N (the shared list checks
//                             keep 6)
//   #@ erases-image-blocks N  the erase covers only the device blocks that
//                             the image blocks below N the host selects take
//                             (by the placement): an erase fault on another
//                             good block harms no socket
//   #@ mark-bytes B ...       the scheme judges a block bad by these spare
//                             bytes (0-63): the jobs mark every factory bad
//                             block (0x00) at all of them on pages 0 and 1
//                             (nandjob --mark-bytes); without it, spare byte
//                             0 of page 0
//   #@ mark-position BYTE     the engine reads marks at spare byte BYTE
//                             (1-63), where this device's factory marks are
//                             not: every block counts as good, erase and
//                             program reach factory-bad blocks, and a marked
//                             block the erase does not reach fails the blank
//                             check; the maker's marks may stay where nothing
//                             was written
//   #@ stream-error CODE      on the streamed FPGA path a job whose blank
//                             check, program or verify reaches an image block
//                             with own-pages ends in the module's error exit
//                             with CODE (that path takes shared pages only
//                             from its window and has per-socket pages fill a
//                             one-page window of its own)
//   #@ refuses-device CODE    every job ends in the module's error exit with
//                             CODE, before any block is erased or programmed
//                             (no device counts an erase or a program), with
//                             every pool block and host buffer returned
//   #@ image FILE             the jobs program FILE (device pages of 2112
//                             bytes; a path relative to the fixture's folder)
//   #@ image-blocks N         ... or nandjob's tagged image of N blocks
//   #@ image-bytes B:P OFFSET HEX
//                             with these bytes written over page P of block B
//                             from byte OFFSET (of the page's 2112);
//   #@ image-erased B[-B2] ...
//                             ... with these blocks erased (all ones) before
//                             the image-bytes are written; the
//                             harness writes a generated image to a file for
//                             the command line. Without any of them the jobs
//                             program nandjob's default image. An image page
//                             is found on a device by its tag line or else by
//                             its main area, so the image's pages should
//                             differ from one another; erased image pages are
//                             not looked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "SchemeCases.h"
#include "SchemeRules.h"

namespace conformance {

// How a failing scheme's case names its parameter.
void PrintTo(const SchemeUnderTest& scheme, std::ostream* out) { *out << scheme.id << " \"" << scheme.name << "\""; }

namespace {

typedef SchemeUnderTest RegisteredScheme;

// Every scheme of the registry, in registration order, as the module's
// start-up registers them.
std::vector<RegisteredScheme> RegisteredSchemes() {
    BadBlockMgr::RegisterAllSchemes();
    std::vector<RegisteredScheme> schemes;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        BadBlockMgr::BBQ_FUNC query = BadBlockMgr::BBQ_Ptrs[i];
        u32 id = 0;
        const char* name = nullptr;
        if (!query || !query(BadBlockMgr::BB_QUERY_UNIQUE_ID, static_cast<void**>(static_cast<void*>(&id)))) {
            schemes.push_back({0xFFFFFFFFu, "registry entry " + std::to_string(i) + " does not answer its id"});
            continue;
        }
        query(BadBlockMgr::BB_QUERY_NAME, static_cast<void**>(static_cast<void*>(&name)));
        schemes.push_back({id, name ? name : "(no name)"});
    }
    return schemes;
}

u64 EnvNumber(const char* name, u64 fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

// "K/N": only the case kinds whose place among all kinds is K - 1 modulo N,
// so a fixture whose jobs are long runs as N entries side by side. The
// seeds follow each kind's place, so the parts together run the same cases.
std::vector<CaseKind> KindsOfPart(const char* text) {
    const std::vector<CaseKind>& all = AllCaseKinds();
    unsigned part = 0, parts = 0;
    if (!text || std::sscanf(text, "%u/%u", &part, &parts) != 2 || parts == 0 || part == 0 || part > parts)
        return all;
    std::vector<CaseKind> kinds;
    for (size_t k = 0; k < all.size(); ++k)
        if (k % parts == part - 1) kinds.push_back(all[k]);
    return kinds;
}

std::string FixtureDir() {
    const char* fixtures = std::getenv("NANDMOD_CONFORMANCE_FIXTURES");
    return fixtures && *fixtures ? fixtures : std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures";
}

// The build makes one ctest entry per fixture file, each running the cases
// of the scheme with that id; a registered scheme without a fixture would
// have no entry, and a fixture without a registered scheme an empty one.
TEST(SchemeFixtures, EveryRegisteredSchemeHasOneAndEveryOneItsScheme) {
    std::set<u32> registered;
    for (const RegisteredScheme& scheme : RegisteredSchemes()) {
        ASSERT_NE(scheme.id, 0xFFFFFFFFu) << scheme.name;
        EXPECT_TRUE(registered.insert(scheme.id).second) << "scheme " << scheme.id << " is registered twice";
        EXPECT_TRUE(std::filesystem::exists(FixtureDir() + "/" + std::to_string(scheme.id) + ".txt"))
            << "scheme " << scheme.id << " \"" << scheme.name << "\" is registered but has no conformance fixture";
    }
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir())) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != ".txt" || stem.find_first_not_of("0123456789") != std::string::npos) continue;
        EXPECT_TRUE(registered.count(u32(std::stoul(stem))))
            << "fixture " << entry.path().filename() << " names no registered scheme";
    }
}

class SchemeConformance : public ::testing::TestWithParam<RegisteredScheme> {};

TEST_P(SchemeConformance, KeepsThePromiseUnderBadBlocksAndFaults) {
    const RegisteredScheme& scheme = GetParam();
    ASSERT_NE(scheme.id, 0xFFFFFFFFu) << scheme.name;
    const std::string path = FixtureDir() + "/" + std::to_string(scheme.id) + ".txt";
    ASSERT_TRUE(std::filesystem::exists(path))
        << "scheme " << scheme.id << " \"" << scheme.name << "\" is registered but has no conformance fixture "
        << path << ": add one with the settings of a valid job and the scheme's rules";
    SchemeRules rules;
    std::string error;
    ASSERT_TRUE(LoadSchemeRules(path, rules, error)) << error;

    CaseRunSettings run;
    run.baseSeed = EnvNumber("NANDMOD_CONFORMANCE_SEED", run.baseSeed);
    run.rounds = EnvNumber("NANDMOD_CONFORMANCE_ROUNDS", 1);
    run.kinds = KindsOfPart(std::getenv("NANDMOD_CONFORMANCE_PART"));
    std::vector<std::string> reports;
    ASSERT_TRUE(RunSchemeCases({scheme.id, scheme.name}, rules, run, reports, error)) << error;
    for (const std::string& report : reports) ADD_FAILURE() << report;
}

std::string SchemeTestName(const ::testing::TestParamInfo<RegisteredScheme>& info) {
    return "id_" + std::to_string(info.param.id) + "_row_" + std::to_string(info.index + 1);
}

INSTANTIATE_TEST_SUITE_P(Registry, SchemeConformance, ::testing::ValuesIn(RegisteredSchemes()), SchemeTestName);

}  // namespace
}  // namespace conformance
