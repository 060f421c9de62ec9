// Schemes 51 and 65 (Voicemate2 layouts A and B) on devices large enough for
// them: 2,048 and 4,096 blocks of four 2048 + 64-byte pages. Block
// addresses count main areas only: A = 4 x 2048 bytes a block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "HammingWordPackings.h"
#include "SchemeFixture.h"
#include "RaisedPlace.h"
#include "SocketPages.h"

namespace {

using skiptest::Bytes;

constexpr u32 kLayoutA = 51, kLayoutB = 65;
constexpr u32 kPages = 4, kPageBytes = 2112;
constexpr u32 kBlockBytes = kPages * kPageBytes;  // B
constexpr u32 kAddress = kPages * 2048;           // A

class Voicemate2 : public bbmtest::SchemeFixture {
protected:
    // A device of `blocks` blocks, an erased image over all of them with
    // `words` (block, page, offset, value) written big-endian, and a work
    // space of `slots` blocks.
    void Device(u32 blocks, u32 slots, const std::vector<std::array<u32, 4>>& words = {}) {
        geometry.devBlocks = blocks;
        geometry.imgBlocks = blocks;
        geometry.pagesPerBlock = kPages;
        std::vector<u8> image(size_t(blocks) * kBlockBytes, 0xFF);
        for (const auto& w : words)
            ByteOrder::PutBe32(image.data() + size_t(w[0]) * kBlockBytes + w[1] * kPageBytes + w[2], w[3]);
        m_image = image;
        Host().SetImage(std::move(image));
        Host().SetWorkSpaceSize(slots * kBlockBytes);
    }
    Bytes Page(u32 block, u32 page, int socket) {
        auto window = ImageWindow(0, 1);
        return skiptest::SocketPages(Scheme(), block, page, window->info, kPageBytes)[size_t(socket)];
    }
    Bytes ImagePage(u32 block, u32 page) const {
        const auto at = m_image.begin() + long(size_t(block) * kBlockBytes + page * kPageBytes);
        return Bytes(at, at + kPageBytes);
    }
    static u32 Word(const Bytes& page, u32 at) { return ByteOrder::GetBe32(page.data() + at); }
    std::vector<u8> m_image;
};

// The management page of layout A on 2,048 blocks without bad blocks, from
// the layout's entry table.
Bytes ExpectedPageA() {
    Bytes page(kPageBytes, 0xFF);
    std::memcpy(page.data(), "Voicemate2", 10);
    const u32 entries[] = {1,  65, 65, 67, 67, 69, 69,  71,  71,  73,  73,  75,   75,  77,
                           77, 79, 79, 82, 82, 193, 193, 449, 449, 513, 1718, 2048};
    for (u32 e = 0; e < 26; ++e) ByteOrder::PutBe32(page.data() + 10 + 4 * e, entries[e] * kAddress);
    ByteOrder::PutBe32(page.data() + 124, ManagementCodeWord(page.data(), 128));
    for (u32 g = 0; g < 3; ++g) {
        const u32 e = 524 + 398 * g;
        const u32 group[] = {e, e + 2, e + 68, e + 68, e + 69, e + 398};
        for (u32 i = 0; i < 6; ++i) ByteOrder::PutBe32(page.data() + 128 + 4 * (6 * g + i), group[i] * kAddress);
    }
    ByteOrder::PutBe32(page.data() + 252, ManagementCodeWord(page.data() + 128, 128));
    return page;
}

TEST_F(Voicemate2, ManagementPageOfLayoutA) {
    Device(2048, 100);
    BuildInitialized(kLayoutA);
    ASSERT_FALSE(PowerUp({{}, {}, {}, {7, 1000}}));
    const Bytes expected = ExpectedPageA();
    EXPECT_EQ(Page(0, 0, 0), expected);
    EXPECT_EQ(Page(65, 0, 0), expected);
    // The bad-block list follows at 256; block 7 moves entry 0 not at all.
    const Bytes withList = Page(0, 0, 3);
    EXPECT_EQ(Bytes(withList.begin(), withList.begin() + 256), Bytes(expected.begin(), expected.begin() + 256));
    EXPECT_EQ(Word(withList, 256), 7 * kAddress);
    EXPECT_EQ(Word(withList, 260), 1000 * kAddress);
    EXPECT_EQ(Word(withList, 264), 0xFFFFFFFFu);
}

TEST_F(Voicemate2, FloatingRegionsMove) {
    Device(2048, 100);
    BuildInitialized(kLayoutA);
    ASSERT_FALSE(PowerUp({{}, {66}}));
    // Bad block 66: pair 1 moves to 67/68, the later pairs and the
    // three-block region by two.
    const Bytes page = Page(0, 0, 1);
    const u32 entries[] = {67, 69, 69, 71, 71, 73, 73, 75, 75, 77, 77, 79, 79, 81, 81, 84, 84};
    for (u32 e = 2; e <= 18; ++e) EXPECT_EQ(Word(page, 10 + 4 * e), entries[e - 2] * kAddress) << e;
    struct Case {
        u32 logical;
        std::array<u32, 4> device;
    } cases[] = {
        {65, {65, 67, 65, 65}}, {66, {66, 68, 66, 66}}, {78, {78, 80, 78, 78}},
        {79, {79, 81, 79, 79}}, {81, {81, 83, 81, 81}}, {100, {192, 192, 192, 192}},
    };
    for (const Case& c : cases) EXPECT_EQ(Translate(c.logical), c.device) << c.logical;
}

// A bad block at 2: logical 2-63 shift by one, 63 and 64 both on 64.
TEST_F(Voicemate2, ClampedSkipRegions) {
    for (u32 id : {kLayoutA, kLayoutB}) {
        SCOPED_TRACE(id);
        Host().SetSetting("Voicemate2 - language cnt", 4);
        Device(id == kLayoutA ? 2048 : 4096, id == kLayoutA ? 100 : 140);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({{2}}));
        const u32 cases[][2] = {{1, 1}, {2, 3}, {62, 63}, {63, 64}, {64, 64}};
        for (const auto& c : cases) EXPECT_EQ(Translate(c[0])[0], c[1]) << c[0];
        EXPECT_EQ(Translate(63)[1], 63u);
    }
}

TEST_F(Voicemate2, GroupsOfLayoutA) {
    Device(2048, 100);
    BuildInitialized(kLayoutA);
    ASSERT_FALSE(PowerUp({{}, {}, {525}, {}}));
    // Socket 2: J = R(2, 524) = 526, K = R(2, 528) = 528.
    const u32 cases[][3] = {{524, 524, 526}, {525, 525, 527}, {526, 526, 528}, {527, 527, 529},
                            {528, 528, 530}, {589, 589, 591}, {591, 591, 591}, {592, 592, 592},
                            {921, 921, 921}, {1718, 1718, 1718}, {2047, 2047, 2047}};
    for (const auto& c : cases) {
        const auto device = Translate(c[0]);
        EXPECT_EQ(device[0], c[1]) << c[0];
        EXPECT_EQ(device[2], c[2]) << c[0];
    }
    const Bytes page = Page(0, 0, 2);
    EXPECT_EQ(Word(page, 128), 526 * kAddress);
    EXPECT_EQ(Word(page, 132), 528 * kAddress);
}

TEST_F(Voicemate2, GroupsOfLayoutB) {
    Host().SetSetting("Voicemate2 - language cnt", 4);
    Device(4096, 140);
    BuildInitialized(kLayoutB);
    ASSERT_FALSE(PowerUp({{500}}));
    const Bytes page = Page(0, 0, 0);
    const u32 starts[] = {2504, 2902, 3300, 3698};
    for (u32 g = 0; g < 4; ++g) {
        EXPECT_EQ(Word(page, 128 + 24 * g), starts[g] * kAddress) << g;
        EXPECT_EQ(Translate(starts[g])[0], starts[g]) << g;
    }
    EXPECT_EQ(Translate(449)[0], 449u);
    EXPECT_EQ(Translate(2502)[0], 2503u);  // skip from 449 past bad block 500
    EXPECT_EQ(Translate(2503)[0], 2503u);  // clamped to the region end
    // The floating blocks of layout B without bad blocks below 128.
    EXPECT_EQ(Word(page, 10 + 4 * 2), 65 * kAddress);   // the single block
    EXPECT_EQ(Word(page, 10 + 4 * 3), 66 * kAddress);   // pair 1
    EXPECT_EQ(Word(page, 10 + 4 * 17), 80 * kAddress);  // first four-block region
    EXPECT_EQ(Word(page, 10 + 4 * 19), 84 * kAddress);
    EXPECT_EQ(Word(page, 10 + 4 * 21), 88 * kAddress);
    EXPECT_EQ(Word(page, 10 + 4 * 26), 449 * kAddress);
    EXPECT_EQ(Translate(86)[0], 86u);
    EXPECT_EQ(Translate(100)[0], 128u);
}

// Address tables of the image are rewritten per socket, with the code word
// of each rewritten address in the table's code block; a socket that keeps
// every named block where the image has it gets the image's bytes.
TEST_F(Voicemate2, TablesRewrittenPerSocket) {
    const u32 w1 = 10 * kAddress + 0x40, w3 = 600 * kAddress, w4 = 524 * kAddress + 4, ws = 81 * kAddress + 8;
    Device(2048, 100, {{524, 0, 0, w1}, {524, 0, 8, w3}, {524, 0, 12, w4}, {79, 1, 0, ws}});
    BuildInitialized(kLayoutA);
    ASSERT_FALSE(PowerUp({{}, {5, 66}, {595}, {525}}));
    EXPECT_EQ(Page(524, 0, 0), ImagePage(524, 0));
    EXPECT_EQ(Page(526, 0, 0), ImagePage(526, 0));
    struct Case {
        int socket;
        u32 offset;
        u32 expect;  // kNoBlock: the image's word, no code word
    } cases[] = {
        {1, 0, 11 * kAddress + 0x40}, {1, 8, kNoBlock}, {1, 12, kNoBlock},
        {2, 0, kNoBlock},             {2, 8, 601 * kAddress}, {2, 12, kNoBlock},
        {3, 0, kNoBlock},             {3, 8, kNoBlock},       {3, 12, 526 * kAddress + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.socket) + " at " + std::to_string(c.offset));
        const Bytes table = Page(524, 0, c.socket), code = Page(526, 0, c.socket);
        const Bytes image = ImagePage(524, 0);
        if (c.expect == kNoBlock) {
            EXPECT_EQ(Word(table, c.offset), Word(image, c.offset));
            EXPECT_EQ(Word(code, c.offset), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(Word(table, c.offset), c.expect);
            EXPECT_EQ(Word(code, c.offset), ManagementCodeWord(table.data() + c.offset, 4));
        }
        EXPECT_EQ(Word(table, 4), 0xFFFFFFFFu);
    }
    // The two-block set: addresses point into the third block of the
    // floating three-block region (81, or 83 past bad block 66).
    EXPECT_EQ(Page(79, 1, 0), ImagePage(79, 1));
    const Bytes moved = Page(79, 1, 1);
    EXPECT_EQ(Word(moved, 0), 83 * kAddress + 8);
    EXPECT_EQ(Word(Page(80, 1, 1), 0), ManagementCodeWord(moved.data(), 4));

    // The next power-up starts from the image's tables again.
    ASSERT_FALSE(PowerUp({}));
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(Page(524, 0, s), ImagePage(524, 0)) << s;
}

TEST_F(Voicemate2, OtherPagesAreTheImages) {
    Device(2048, 100);
    BuildInitialized(kLayoutA);
    ASSERT_FALSE(PowerUp({}));
    auto window = ImageWindow(0, 600);
    for (auto bp : {std::make_pair(0u, 1u), std::make_pair(65u, 1u), std::make_pair(528u, 0u), std::make_pair(594u, 2u)})
        skiptest::ExpectSharedImagePage(Scheme(), bp.first, bp.second, window->info, PagePattern(bp.first, bp.second));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 2048u);
    EXPECT_TRUE(Host().GetBlockFlag(1, 65));
}

// This 1,024-block device is too small for either layout: refused before
// any block flag changes.
TEST_F(Voicemate2, SmallDevicesAndBadSettingsRefused) {
    Host().SetSetting("Voicemate2 - language cnt", 4);
    struct Case {
        const char* what;
        u32 id, blocks, slots;
        u32 languages;  // 0: absent
        u32 code;
        std::string message;
    } cases[] = {
        {"layout A on 1,024 blocks", kLayoutA, 1024, 100, 4, 552, "Voicemate2 layout needs at least 2037 blocks"},
        {"layout A on 2,036 blocks", kLayoutA, 2036, 100, 4, 552, "Voicemate2 layout needs at least 2037 blocks"},
        {"layout B on 1,024 blocks", kLayoutB, 1024, 140, 4, 552, "Voicemate2 layout needs at least 2041 blocks"},
        {"layout B, five groups on 2,048 blocks", kLayoutB, 2048, 170, 5, 552,
         "Voicemate2 layout needs at least 2439 blocks"},
        {"language count 3", kLayoutB, 4096, 140, 3, 553, "Parameter out of range: Voicemate2 - language cnt "},
        {"language count absent", kLayoutB, 4096, 140, 0, 553, "Missing parameter: Voicemate2 - language cnt"},
        {"work space one slot short", kLayoutA, 2048, 99, 4, 553, "Voicemate2 work space too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.languages)
            Host().SetSetting("Voicemate2 - language cnt", c.languages);
        else
            Host().RemoveSetting("Voicemate2 - language cnt");
        Device(c.blocks, c.slots);
        const u32 flagsBefore = Host().SetBlockFlagCount();
        const sim::HostException e = Raised([&] { BuildInitialized(c.id); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, c.id == kLayoutA ? "..\\BBMgr_Voicemate2" : "..\\BBMgr_Voicemate2_1_27");
        skiptest::ExpectRaisedAtItsOwnLine(e);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagsBefore);
        DestroyScheme();
    }
}

// The translation's own error (a logical block beyond the device) names the
// shared code's file and the line that raises it.
TEST_F(Voicemate2, TranslationErrorNamesItsOwnPlace) {
    Device(2048, 100);
    BadBlockMgr* scheme = BuildInitialized(kLayoutA);
    u32 physical[MAX_SOCKETS];
    const sim::HostException e = Raised([&] { scheme->BlockNumTranslate(2048, physical); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\Voicemate2Base");
    skiptest::ExpectRaisedAtItsOwnLine(e);
}

// An image that ends before the tables leaves the copies erased; a host
// that answers reads with its own buffer is copied from.
TEST_F(Voicemate2, ShortImageAndInPlaceReads) {
    Device(2048, 100, {{79, 0, 0, 90 * kAddress}});
    Host().SetImageReadInPlace(true);
    std::vector<u8> shortImage(Host().Image().begin(), Host().Image().begin() + long(600) * kBlockBytes);
    Host().SetImage(std::move(shortImage));
    BuildInitialized(kLayoutA);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Word(Page(79, 0, 0), 0), 81 * kAddress);
    EXPECT_EQ(Page(1320, 0, 0), Bytes(kPageBytes, 0xFF));
}

}  // namespace
