// Scheme 111 (PocketMory): the 53-bit page code and spare layout against the
// worked vectors, the VFL context page of the worked configuration byte for
// byte, the block maps, the unprogrammed pads, and the mended faults (a bad
// block's flag kept, the context never on a bad block, a short partition 3).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_SAM_PocketMory.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

Bytes Hex(const char* text) {
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(u8(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

BBMgr_SAMSUNG_Pocketmory& Pm(BadBlockMgr* scheme) { return *static_cast<BBMgr_SAMSUNG_Pocketmory*>(scheme); }

TEST(PocketMoryCode, WorkedVectors) {
    struct Case {
        Bytes data;
        const char* code;
    } cases[] = {
        {Bytes(512, 0x00), "00 00 00 00 00 00 00"},
        {Bytes(512, 0xFF), "D7 EC 33 C6 69 53 80"},
        {[] {
             Bytes d(512, 0);
             std::memcpy(d.data(), "abc", 3);
             return d;
         }(),
         "BC 2E EA 96 F2 DE 80"},
    };
    for (const auto& c : cases) {
        u8 out[7];
        BBMgr_SAMSUNG_Pocketmory::enc_reg(512, c.data.data(), out);
        EXPECT_EQ(Bytes(out, out + 7), Hex(c.code));
    }
}

class PocketMory : public bbmtest::SchemeFixture {
protected:
    // The worked configuration: 2048 blocks of 128 pages, one bank, one plane.
    void Worked() {
        geometry.devBlocks = geometry.imgBlocks = 2048;
        geometry.pagesPerBlock = 128;
        const u32 parts[7][3] = {{2, 9, 8},        {10, 13, 1},    {14, 19, 4},    {20, 999, 900},
                                 {1000, 1007, 1}, {1008, 1039, 0}, {1040, 2047, 900}};
        for (u32 k = 0; k < 7; ++k) {
            const std::string n = "PocketMory " + std::to_string(k + 1) + " ";
            Host().SetSetting(n + "Start", parts[k][0]);
            Host().SetSetting(n + "End", parts[k][1]);
            Host().SetSetting(n + "Length", parts[k][2]);
            Host().SetSetting(n + "Option", 0);
        }
    }
    Bytes Page(u32 block, u32 page, int s = 0) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        return data[s] ? Bytes(data[s], data[s] + PageBytes()) : Bytes();
    }
    Bytes Context(int s = 0) { return Page(1000, 0, s); }
};

TEST_F(PocketMory, SpareAreaOfAnAllOnesPage) {
    Worked();
    BuildInitialized(111);
    for (u8 flag : {0, 1}) {
        Bytes page(2112, 0xFF);
        Pm(Scheme()).MakeSpareData(page.data(), page.data() + 2048, flag);
        const Bytes spare(page.begin() + 2048, page.end());
        EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 16),
                  Hex(flag ? "FF 00 FF FF FF FF FF FF 00 FF FF FF FF FF FF FF" : "FF 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF"));
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(Bytes(spare.begin() + 16 + 8 * k, spare.begin() + 24 + 8 * k), Hex("D7 EC 33 C6 69 53 80 00"));
        const Bytes tail = Hex(flag ? "86 61 21 33 EA E8 70 00" : "D7 F4 F8 80 B7 66 68 00");
        EXPECT_EQ(Bytes(spare.begin() + 48, spare.begin() + 56), tail);
        EXPECT_EQ(Bytes(spare.begin() + 56, spare.end()), tail);
    }
}

TEST_F(PocketMory, SpareAreaOfA4096BytePage) {
    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    Worked();
    BuildInitialized(111);
    Bytes page(4096 + 128, 0xFF);
    page[4096 + 110] = 0x5A;
    Pm(Scheme()).MakeSpareData(page.data(), page.data() + 4096, 0);
    const u8* spare = page.data() + 4096;
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(Bytes(spare + 24 + 8 * k, spare + 31 + 8 * k), Hex("D7 EC 33 C6 69 53 80"));
    EXPECT_EQ(Bytes(spare + 88, spare + 95), Hex("1B 4C EC EA 33 F0 98"));
    EXPECT_EQ(Bytes(spare + 96, spare + 103), Hex("1B 4C EC EA 33 F0 98"));
    EXPECT_EQ(spare[110], 0x5A);  // from byte 104 on nothing is written
}

TEST_F(PocketMory, ContextPageOfTheWorkedConfigurationWithoutBadBlocks) {
    Worked();
    Host().SetAllBlockFlags(1, true);
    BuildInitialized(111);
    std::vector<u32> off;
    off.push_back(1);
    for (u32 b = 11; b <= 13; ++b) off.push_back(b);
    for (u32 b : {18u, 19u}) off.push_back(b);
    for (u32 b = 920; b <= 999; ++b) off.push_back(b);
    for (u32 b = 1001; b <= 1007; ++b) off.push_back(b);
    for (u32 b = 1940; b <= 2047; ++b) off.push_back(b);
    EXPECT_EQ(Host().BlocksFlagOff(1, 2048), off);
    const u32 pads[7] = {2, 0, 3, 2, 80, 7, 108};
    for (u32 k = 0; k < 7; ++k) EXPECT_EQ(Pm(Scheme()).m_dwPad[k], pads[k]);

    ASSERT_FALSE(PowerUp({}));
    for (u32 b : {0u, 10u, 25u, 1000u, 1500u}) EXPECT_EQ(Translate(b)[0], b);
    Bytes expected(2048, 0x00);
    for (u32 i = 0; i < 10; ++i) {
        expected[4 + 2 * i] = u8(0x10 + i);
        expected[5 + 2 * i] = 0x04;
    }
    std::memset(expected.data() + 24, 0xFF, 110);
    std::memset(expected.data() + 136, 0xFF, 4);
    expected[140] = 0x03;
    std::memset(expected.data() + 1752, 0xFF, 256);
    const Bytes page = Context();
    ASSERT_EQ(page.size(), 2112u);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), expected);
    EXPECT_EQ(page[2048 + 8], 0x00);  // flag 1
    const Bytes flags = Page(0, 126);
    EXPECT_EQ(Bytes(flags.begin(), flags.begin() + 8), Hex("00 00 00 00 FF FF FF FF"));
    EXPECT_EQ(flags[2048 + 8], 0xFF);  // flag 0
}

TEST_F(PocketMory, BadBlocksInTheContextAndTheMaps) {
    struct Case {
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> maps;  // logical -> device
        std::vector<std::pair<u32, u8>> bytes;  // context page bytes
    } cases[] = {
        {{25}, {{25, 1008}, {24, 24}}, {{152, 0x19}, {153, 0x00}, {144, 1}, {150, 1}, {1752, 0xEF}}},
        {{25, 1500}, {{25, 1008}, {1500, 1009}}, {{154, 0xDC}, {155, 0x05}, {144, 2}, {1752, 0xEF}, {1775, 0xEF}}},
        {{10}, {{10, 11}}, {{144, 0}}},
        // 1001 bad: flag byte 0 is 1, byte 1 is the first 0, selector
        // (1 + 3) mod 4 = 0, and the context goes to 1002.
        {{1001}, {{1000, 1002}}, {{2008, 1}, {2009, 0}, {140, 0}, {144, 1}}},
        // 1000 bad: byte 0 keeps block 1001's value, so the flags stay 0 and
        // the selector 3; the context goes to 1001, the good block of the
        // pair and the one byte 0 tells of.
        {{1000}, {{1000, 1001}}, {{2008, 0}, {2009, 0}, {140, 3}, {144, 1}}},
        // The blocks of flag bytes 0 to 2 bad: byte 3 (block 1007's) is the
        // first 0, selector (3 + 3) mod 4 = 2.
        {{1001, 1003, 1005}, {{1000, 1006}}, {{2008, 1}, {2010, 1}, {2011, 0}, {140, 2}, {144, 3}}},
        // A bad reserved-area block is marked in the list's tail.
        {{1010}, {{1010, 1010}}, {{152 + 4, 0xFF}, {152 + 5, 0xFF}, {144, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad[0]);
        Worked();
        BuildInitialized(111);
        ASSERT_FALSE(PowerUp({c.bad}));
        for (const auto& m : c.maps) EXPECT_EQ(Translate(m.first)[0], m.second) << m.first;
        const Bytes page = Context();
        for (const auto& b : c.bytes) EXPECT_EQ(page[b.first], b.second) << b.first;
    }
}

TEST_F(PocketMory, SocketsThatCannotHoldTheLayoutFail) {
    struct Case {
        std::vector<u32> bad;
        const char* line;
    } cases[] = {
        {{10, 11, 12, 13}, "Not enough blocks in TOC on DUT4 \n"},
        // Two bad pairs leave partition 3 one pair short.
        {{14, 17}, "Not enough blocks in partition 3 on DUT4 \n"},
        // Every partition-5 flag byte says bad and block 1000 is bad.
        {{1000, 1001, 1003, 1005, 1007}, "No good block for the VFL context in bank 0 on DUT4 \n"},
        // Partition 1 keeps its blocks: a bad one would be programmed.
        {{5}, "Bad block 5 has no replacement on DUT4 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Worked();
        Host().ClearEventLog();
        BuildInitialized(111);
        PowerUp({c.bad, {}});
        EXPECT_EQ(Host().FailedMask(), 1);
        const auto& log = Host().EventLog();
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end());
    }
    // A bad partition-1 block that the host does not select is never
    // programmed: the socket is served.
    Worked();
    Host().ResetSockets();
    BuildInitialized(111);
    Host().SetBlockFlag(1, 5, 0);
    ASSERT_FALSE(PowerUp({{5}, {}}));
    EXPECT_EQ(Host().FailedMask(), 0);
    // Block 25's replacement, 1008, is bad: that fails the socket only
    // where the job programs 25.
    for (const bool programmed : {true, false}) {
        SCOPED_TRACE(programmed);
        Worked();
        Host().ResetSockets();
        BuildInitialized(111);
        Host().SetBlockFlag(1, 25, programmed ? 1 : 0);
        PowerUp({{25, 1008}, {}});
        EXPECT_EQ(Host().FailedMask(), programmed ? 1 : 0);
    }
    Worked();
    Host().ClearEventLog();
    BuildInitialized(111);
    PowerUp({{0}, {}});
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "System block is bad, 0 bad block in socket 4 \n"), log.end());
}

TEST_F(PocketMory, ABadReservedBlockIsLeftOutOnItsSocketOnly) {
    Worked();
    BuildInitialized(111);
    ASSERT_FALSE(PowerUp({{1010}, {}}));
    EXPECT_EQ(Host().FailedMask(), 0);
    auto w = ImageWindow(1010, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(1010, 3, mode, data, w->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(data[0], nullptr);
    EXPECT_NE(data[1], nullptr);
}

TEST_F(PocketMory, BlankImagePagesAreSkippedAndLayoutsOutsideABankRefused) {
    Worked();
    BuildInitialized(111);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(30, 1);
    std::fill(w->bytes.begin(), w->bytes.end(), 0xFF);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(30, 5, mode, data, w->info);
    EXPECT_EQ(data[0], nullptr);
    // Partition 7 past a bank of the device.
    Worked();
    Host().SetSetting("PocketMory 1 Option", 0x01000000);  // two banks of 1024 blocks
    Build(111);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, 552u);
    Worked();
    Host().SetSetting("PocketMory 3 Length", 7);  // more data than partition 3's six blocks
    Build(111);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, 552u);
}

}  // namespace
