// Scheme 219: the Qualcomm partition layout with factory marks read from
// main-area bytes through the engine's page-check scan, run against the
// simulated devices with marked pages preloaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_QMPwithSpecialBBM.h"
#include "SchemeFixture.h"
#include "stdnand.h"

namespace {

class SpecialFactoryMarks : public bbmtest::SchemeFixture {
protected:
    // Page `page` of `block` on `socket` with main byte `at` = `value`, the
    // rest erased.
    void MarkMainByte(int socket, u32 block, u32 page, u32 at, u8 value) {
        std::vector<u8> bytes(2112, 0xFF);
        bytes[at] = value;
        Device(socket).PageLoad(block * 64 + page, bytes.data());
    }
    // The engine's power-up with the page-check style on scheme 219.
    BBMgr_QMP_spBBM& PowerUpEngine() {
        Host().SetSetting("Bad block handling type", 219);
        Host().SetSetting("bad block detection", 1);
        CreateEngine();
        Engine().Initialize();
        Engine().PowerUp();
        return *static_cast<BBMgr_QMP_spBBM*>(Engine().m_bb_mgr_p);
    }
    std::vector<u32> Listed(BBMgr_QMP_spBBM& scheme, int socket) {
        std::vector<u32> blocks;
        for (u32 k = 0; k < scheme.m_bb_listed[socket]; ++k) blocks.push_back(scheme.m_bb_table[socket][k].blk_num);
        return blocks;
    }
    void TearDown() override { DestroyEngine(); }
};

TEST_F(SpecialFactoryMarks, MarksInTheMainAreaOfTheMarkPages) {
    SetPartitions({{0, 99, 90}, {100, 1023, 500}});
    Host().SetSetting("BBM location Page within Block", 2);
    Host().SetSetting("BBM location Pages", 2);     // pages 2 and 3
    Host().SetSetting("BBM location in Main Area", 100);
    Host().SetSetting("BBM bytes in Main Area", 2);  // bytes 100 and 101
    MarkMainByte(2, 10, 3, 101, 0xFE);  // socket index 2 only
    MarkMainByte(0, 20, 2, 100, 0x00);
    MarkMainByte(1, 30, 1, 100, 0x00);  // page 1 is not a mark page
    MarkMainByte(3, 40, 2, 102, 0x00);  // byte 102 is not a mark byte
    BBMgr_QMP_spBBM& scheme = PowerUpEngine();
    EXPECT_EQ(Listed(scheme, 0), (std::vector<u32>{20}));
    EXPECT_EQ(Listed(scheme, 1), (std::vector<u32>{}));
    EXPECT_EQ(Listed(scheme, 2), (std::vector<u32>{10}));
    EXPECT_EQ(Listed(scheme, 3), (std::vector<u32>{}));
    u32 physical[MAX_SOCKETS] = {10, 10, 10, 10};
    scheme.BlockNumTranslate(10, physical);
    EXPECT_EQ(physical[2], 11u);  // the maps skip what the scan found
    EXPECT_EQ(physical[0], 10u);
    EXPECT_TRUE(EventLogLines("In page #2 to #3, (0 based) of each block\n") > 0);
}

TEST_F(SpecialFactoryMarks, MarkLocationSettings) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, u32>> settings;
        u16 firstPage, pages, offset, bytes;
    };
    const Case cases[] = {
        {"defaults", {}, 0, 2, 0, 1},
        {"no page at all", {{"BBM location Pages", 0}}, 0, 0, 0, 1},
        {"first page beyond the block is ignored", {{"BBM location Page within Block", 64}}, 0, 2, 0, 1},
        {"a count past the block is ignored", {{"BBM location Page within Block", 60}, {"BBM location Pages", 5}},
         60, 2, 0, 1},
        // The default count of 2 from the last page would name page 64.
        {"the default count is bounded by the block", {{"BBM location Page within Block", 63}}, 63, 1, 0, 1},
        {"bytes past the main area are ignored", {{"BBM location in Main Area", 2040}, {"BBM bytes in Main Area", 9}},
         0, 2, 2040, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions({{0, 99, 90}});
        for (const char* name : {"BBM location Page within Block", "BBM location Pages", "BBM location in Main Area",
                                 "BBM bytes in Main Area"})
            Host().RemoveSetting(name);
        for (const auto& s : c.settings) Host().SetSetting(s.first, s.second);
        auto* scheme = static_cast<BBMgr_QMP_spBBM*>(BuildInitialized(219));
        EXPECT_EQ(scheme->m_BBMPageInBlock, c.firstPage);
        EXPECT_EQ(scheme->m_BBMPageCount, c.pages);
        EXPECT_EQ(scheme->m_BBMMainOffset, c.offset);
        EXPECT_EQ(scheme->m_BBMMainBytes, c.bytes);
    }
}

TEST_F(SpecialFactoryMarks, SixteenBitMarkWordsAndAnOddByteCount) {
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    SetPartitions({{0, 99, 90}});
    Host().SetSetting("BBM location in Main Area", 4);
    Host().SetSetting("BBM bytes in Main Area", 3);
    auto* scheme = static_cast<BBMgr_QMP_spBBM*>(BuildInitialized(219));
    std::vector<u16> data(1056), mask(1056);
    int page = -1;
    EXPECT_EQ(scheme->BB_MarkQueryPage(1, 7, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(mask[3], 0xFFFF);
    EXPECT_EQ(mask[4], 0x0000);  // bytes 0 and 1 of the mark: the whole word
    EXPECT_EQ(mask[5], 0xFF00);  // byte 2: the low-order byte only
    EXPECT_EQ(mask[6], 0xFFFF);
    std::vector<u16> result(1056, 0);
    result[5] = 0x4;
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(1, 7, result.data()), 0x4);
}

}  // namespace
