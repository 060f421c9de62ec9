// Scheme 177: the boot-area scheme on pages of 4096 + 224 bytes, its BADT
// page per socket, and its refusal of other page sizes.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_Skip_MX51.h"
#include "ByteOrder.h"
#include "DpsBootStructure.h"
#include "Imx51NfcBch.h"
#include "SchemeFixture.h"
#include "SourceLines.h"

namespace {

// Checks scheme 177 by the pages it hands to each socket. A synthetic device image holds a boot
// area in the four top blocks and a BADT block, power-up supplies bad-block lists per socket, and
// the returned pages are compared with words and codes worked out here. Geometry and image must be
// in place before initialization, and the lists before a page is asked for. Refusals are told
// apart by exception code, message, file and raising line.
typedef std::vector<u8> Bytes;

// Four pages of 4320 bytes, so with eight pages a block the area fills only the first half of
// block 1020.
constexpr u32 kArea = 17280;
constexpr u32 kPage = 4320;

class SkipMx51 : public bbmtest::SchemeFixture {
protected:
    SkipMx51() {
        geometry.pagesPerBlock = 8;
        geometry.mainWords = 4096;
        geometry.spareWords = 224;
    }
    u32 BlockBytes() const { return geometry.pagesPerBlock * kPage; }
    // Boot area with entries 0 and 1 used (blocks 3 and 9): entry 2's block
    // word 0 makes block 9 the BADT block, whose page 0 opens with BADT.
    void SetBootImage(char fourth = 'T') {
        // The zero fill matters: it leaves entry 2's block word at 0, which is what marks the
        // entry before it as the BADT one.
        Bytes image(geometry.imgBlocks * BlockBytes(), 0x00);
        u8* area = image.data() + (geometry.devBlocks - 4) * BlockBytes();
        DpsBootStructure dps(area, kArea, 26);
        ByteOrder::PutLe32(area, DpsBootStructure::kSignature);
        // PageByte maps an offset in the structure to its place among the spare bytes. Entry 9 is
        // the first whose word needs it: 96 + 48 * 9 + 4 = 532 lies past the first 512 data bytes.
        for (u32 e = 0; e < 16; ++e) ByteOrder::PutLe32(area + dps.PageByte(96 + 48 * e + 4), e < 2 ? 1 : 255);
        dps.SetEntryBlock(0, 3);
        dps.SetEntryBlock(1, 9);
        u8* badt = image.data() + 9 * BlockBytes();
        badt[0] = 'B', badt[1] = 'A', badt[2] = 'D', badt[3] = u8(fourth);
        Host().SetImage(image);
    }
    std::vector<Bytes> Pages(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS];
        const u8* image = Host().Image().data() + block * BlockBytes() + page * kPage;
        // The window does not hold the host's image by itself, so the page is copied in first;
        // otherwise the scheme would not see the BADT bytes set above.
        std::copy(image, image + kPage, window->bytes.begin() + page * kPage);
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        std::vector<Bytes> pages;
        // Copies are taken while the window is alive, because a returned pointer may lead into it.
        for (int s = 0; s < MAX_SOCKETS; ++s) pages.emplace_back(data[s], data[s] + kPage);
        return pages;
    }
};

TEST_F(SkipMx51, BadtPagePerSocket) {
    SetBootImage();
    BuildInitialized(177);
    ASSERT_FALSE(PowerUp({{5, 700}, {}}));
    const auto pages = Pages(9, 0);
    // After the signature come the count 2 and the blocks as little-endian words: 700 = 0x2BC
    // gives BC 02 00 00.
    EXPECT_EQ(Bytes(pages[0].begin(), pages[0].begin() + 16),
              (Bytes{0x42, 0x41, 0x44, 0x54, 0x02, 0, 0, 0, 0x05, 0, 0, 0, 0xBC, 0x02, 0, 0}));
    u8 ecc[16];
    ECC_Skip_MX51_14BYTE(pages[0].data(), ecc);
    // The 14 code bytes end the first sector: 512 + 26 = 538, and 538 - 14 = 524. They are
    // computed from the patched page, so codes made before the patch would not match.
    EXPECT_EQ(Bytes(pages[0].begin() + 524, pages[0].begin() + 538), Bytes(ecc, ecc + 14));
    // No bad blocks: the image's page unchanged.
    const u8* image = Host().Image().data() + 9 * BlockBytes();
    EXPECT_EQ(pages[1], Bytes(image, image + kPage));
}

TEST_F(SkipMx51, BootAreaFields) {
    SetBootImage();
    BuildInitialized(177);
    ASSERT_FALSE(PowerUp({{1023}}));
    const auto pages = Pages(1020, 0);
    EXPECT_EQ(ByteOrder::GetLe32(pages[0].data() + 40), 0xCB000002u);
    EXPECT_EQ(ByteOrder::GetLe32(pages[0].data() + 56), 1u);
    EXPECT_EQ(ByteOrder::GetLe32(pages[0].data() + 60), 1u);
    EXPECT_EQ(ByteOrder::GetLe32(pages[0].data() + 68), 1u);
    EXPECT_EQ(Translate(1023)[0], 1022u);
    u8 ecc[16];
    ECC_Skip_MX51_14BYTE(pages[0].data(), ecc);
    EXPECT_EQ(Bytes(pages[0].begin() + 524, pages[0].begin() + 538), Bytes(ecc, ecc + 14));
}

TEST_F(SkipMx51, WrongBadtSignatureFailsTheSocketOnce) {
    SetBootImage('X');
    BuildInitialized(177);
    ASSERT_FALSE(PowerUp({{5}}));
    Host().ClearEventLog();
    // Taken after power-up, so that only reports raised by handing out the page are counted.
    const size_t before = Host().SocketFailReports().size();
    const auto pages = Pages(9, 0);
    // The signature is written correctly even though the image had 'X'; the socket is failed all
    // the same. Socket index 0 appears as SKT4 in the log and as bit 0 in the mask.
    EXPECT_EQ(pages[0][3], 'T');
    EXPECT_EQ(EventLogLines("BBT Signature is not correct in SKT4"), 1);
    ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
    EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
}

TEST_F(SkipMx51, Refusals) {
    SetBootImage();
    Host().SetSetting("Special BB Mark Valid", 1);
    Host().SetSetting("Bad Block Marker Offset", 199);
    sim::HostException e = Raised([&] { BuildInitialized(177); });
    EXPECT_EQ(e.code, 553u);
    // Each cause is removed before the next one is set up, or the earlier refusal could hide the
    // later.
    Host().RemoveSetting("Bad Block Marker Offset");
    Host().SetWorkSpaceSize(5 * kArea - 1);
    e = Raised([&] { BuildInitialized(177); });
    EXPECT_EQ(e.code, 545u);
    Host().SetWorkSpaceSize(5 * kArea);
    // Four-byte words: the mark list has no code for them (the text is this
    // scheme's own spelling).
    geometry.dataWidth = 32;
    // 1024 and 56 words of four bytes are again 4096 + 224 bytes, so only the width is wrong.
    geometry.mainWords = 1024;
    geometry.spareWords = 56;
    SetBootImage();
    e = Raised([&] { BuildInitialized(177); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "device data width specified neither 16 nor 8!?");
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_MX51");
    EXPECT_NE(platform_test::LineText("bbm/controller/BBMgr_Skip_MX51.cpp", int(e.line)).find("RefuseOtherWidths"),
              std::string::npos);
    // This programmer's device: pages of 2048 + 64 bytes.
    geometry = bbmtest::Geometry();
    e = Raised([&] { BuildInitialized(177); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_MX51");
}

}  // namespace
