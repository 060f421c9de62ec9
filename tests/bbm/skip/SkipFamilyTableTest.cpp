// Every scheme of this family in one table: its block count, where image
// blocks go on a socket with bad blocks 13 and 14 (and on a clean one), and
// the mark-code list it hands the engine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SchemeFixture.h"

namespace {

typedef std::map<u32, u16> MarkCodes;  // spare word -> code, the zeros left out
const MarkCodes kNoList = {};

struct Row {
    u32 id;
    u32 programBlocks;
    u32 last;                // logical block whose placement is shown
    u32 lastOnBad, lastOnClean;  // its device block on socket index 0 (bad 13, 14) and 1 (clean)
    bool handsList;          // HasSpecialBBmark
    MarkCodes list;          // non-zero codes before the end code
    u32 listLength;          // codes including the end code; 0 = no list
};

const Row kRows[] = {
    {23, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {60, 1004, 1003, 1005, 1003, true, {{0, 3}, {5, 3}, {9, 3}}, 32},
    {88, 1004, 1003, 1005, 1003, false, {{5, 4}, {21, 4}, {37, 4}, {53, 4}}, 64},
    {94, 1004, 1003, 1005, 1003, false, {{5, 3}}, 64},
    {98, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {107, 33, 32, 34, 32, false, kNoList, 0},
    {138, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {139, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {146, 1004, 1003, 1005, 1003, true, {{0, 3}, {1, 3}, {5, 3}}, 7},
    {150, 1004, 1003, 1005, 1003, true, {{5, 3}}, 64},
    {176, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {181, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {186, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {192, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {238, 1005, 1004, 1023, 1023, false, kNoList, 0},  // the marker block
    {242, 1005, 1004, 1006, 1004, false, kNoList, 0},
    {251, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {254, 1004, 1003, 1005, 1003, false, kNoList, 0},
    {278, 1004, 1003, 1005, 1003, false, kNoList, 0},
};

class SkipFamily : public bbmtest::SchemeFixture {};

TEST_F(SkipFamily, MappingAndMarkCodesOfEveryScheme) {
    Host().SetSetting("Bad Block Marker Offset", 9);
    Host().SetSetting("Blocks of Private Area", 33);
    Host().SetSetting("Required good block area: Start block", 100);
    Host().SetSetting("Required good block area: Number of blocks", 4);
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.id);
        Host().ResetSockets();
        BuildInitialized(r.id);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), r.programBlocks);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), r.programBlocks);
        const size_t reports = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({{13, 14}}));
        EXPECT_EQ(Host().SocketFailReports().size(), reports);
        const u32 logicalBlock0 = 0;
        EXPECT_EQ(Translate(logicalBlock0)[0], 0u);
        EXPECT_EQ(Translate(13)[0], 15u);
        EXPECT_EQ(Translate(13)[1], 13u);
        EXPECT_EQ(Translate(r.last)[0], r.lastOnBad);
        EXPECT_EQ(Translate(r.last)[1], r.lastOnClean);

        EXPECT_EQ(Scheme()->HasSpecialBBmark(), r.handsList);
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_EQ(codes != nullptr, r.listLength != 0);
        if (!codes) continue;
        MarkCodes found;
        u32 length = 0;
        while (length < 200 && codes[length] != 15) {
            if (codes[length]) found[length] = codes[length];
            ++length;
        }
        EXPECT_EQ(length + 1, r.listLength);
        EXPECT_EQ(found, r.list);
    }
}

}  // namespace
