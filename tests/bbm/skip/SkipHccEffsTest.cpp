// Scheme 166: the skip layout with each socket's bad-block list page as the
// last page of image block 0.
#include <gtest/gtest.h>

#include <vector>

#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

using skiptest::Bytes;

constexpr u32 kId = 166;

class SkipHccEffs : public bbmtest::SchemeFixture {};

// The format's worked pages: the opening bytes and spare bytes 4 to 11.
TEST_F(SkipHccEffs, ListPagesOfTheWorkedExamples) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        Bytes opening;
        Bytes spare4;
    } cases[] = {
        {"no bad blocks", {}, {0x42, 0x23, 0x1A, 0xBB, 0x7C, 0x8C, 0x68, 0x81, 0x00, 0x00, 0xFF},
         {0xD9, 0xFF, 0x26, 0x00, 0x53, 0x74, 0x98, 0x78}},
        {"bad block 5", {5}, {0x42, 0x23, 0x1A, 0xBB, 0x18, 0xDE, 0x81, 0xD9, 0x01, 0x00, 0x05, 0x00, 0xFF},
         {0x60, 0x00, 0x60, 0x00, 0x53, 0x74, 0x98, 0x78}},
        {"bad blocks 7 and 300", {7, 300},
         {0x42, 0x23, 0x1A, 0xBB, 0xB2, 0xA4, 0xDC, 0xBB, 0x02, 0x00, 0x07, 0x00, 0x2C, 0x01, 0xFF},
         {0x18, 0x00, 0x18, 0x00, 0x53, 0x74, 0x98, 0x78}},
    };
    BadBlockMgr* scheme = BuildInitialized(kId);
    bbmtest::BadBlocks bad;
    for (const Case& c : cases) bad.push_back(c.bad);
    ASSERT_FALSE(PowerUp(bad));
    auto window = ImageWindow(0, 1);
    const auto pages = skiptest::SocketPages(scheme, 0, 63, window->info, 2112);
    for (size_t s = 0; s < 3; ++s) {
        const Case& c = cases[s];
        SCOPED_TRACE(c.what);
        const Bytes& page = pages[s];
        EXPECT_EQ(Bytes(page.begin(), page.begin() + long(c.opening.size())), c.opening);
        // 0xFF after the list up to the spare area, and in the spare area
        // outside the check word and the constant.
        for (size_t i = c.opening.size(); i < 2052; ++i) ASSERT_EQ(page[i], 0xFF) << i;
        EXPECT_EQ(Bytes(page.begin() + 2052, page.begin() + 2060), c.spare4);
        for (size_t i = 2060; i < 2112; ++i) ASSERT_EQ(page[i], 0xFF) << i;
    }
}

TEST_F(SkipHccEffs, OtherPagesAreTheImages) {
    BadBlockMgr* scheme = BuildInitialized(kId);
    ASSERT_FALSE(PowerUp({{3}}));
    auto window = ImageWindow(0, 4);
    for (auto bp : {std::make_pair(0u, 0u), std::make_pair(0u, 62u), std::make_pair(1u, 63u)})
        skiptest::ExpectSharedImagePage(scheme, bp.first, bp.second, window->info, PagePattern(bp.first, bp.second));
    EXPECT_EQ(Translate(3)[0], 4u);
}

// The list pages go back to the host with the scheme.
TEST_F(SkipHccEffs, BuffersReturnedWithTheScheme) {
    const size_t before = Host().LiveAllocations();
    BuildInitialized(kId);
    EXPECT_GT(Host().LiveAllocations(), before);
    DestroyScheme();
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

TEST_F(SkipHccEffs, OtherPageSizesRefused) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    const sim::HostException e = Raised([&] { BuildInitialized(kId); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_HCC_EFFS");
}

}  // namespace
