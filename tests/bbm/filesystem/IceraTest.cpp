// The header-copy schemes 152 and 240: the header checksum, both fragment
// codes against their vectors, the layout and its settings, the header and
// bitmap pages, the sockets they fail, the table read back, and the mended
// cases (no header copies, a null allocation).
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_ICERA.h"
#include "BBMgr_ICERA_4bitECC.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"
#include "SourceLines.h"

namespace {

// Checks schemes 152 and 240, which share the layout of BBMgr_ICERABase but protect their pages
// with different codes. The static code functions are tested first, against fixed vectors and slow
// bit-by-bit references. The fixture tests then set host settings, build and initialise the
// scheme, power the sockets up with bad-block lists, and examine the mapping and the pages served.
// Page 0 of a header block is the header and page 1 the bad-block bitmap. The read-back tests feed
// that bitmap to the table calls and expect the listed blocks to come back.
typedef std::vector<u8> Bytes;
constexpr u32 kIcera = 152, kIcera4 = 240;

// The 4-bit code by its definition: the 52-bit register stepped bit by bit.
void ReferenceParity(const Bytes& data, u32 parity[2]) {
    u64 r = 0;
    for (u8 byte : data)
        for (u32 b = 0; b < 8; ++b) {
            // Data bits enter lowest bit first, each combined with the bit about to leave the
            // register. The feedback bit must be taken before the shift, which would lose it.
            const u64 f = ((byte >> b) & 1) ^ (r & 1);
            r >>= 1;
            if (f) r ^= 0x974798D860000ull;
        }
    // The 52 register bits are split into the low 32 and the high 20, hence the mask 0xFFFFF.
    parity[0] = u32(r);
    parity[1] = u32(r >> 32) & 0xFFFFF;
}

// The stream CalculateParity codes, as the code's definition takes it from
// `length` bytes: every 32-bit word the length reaches while it is below
// 8139 bits, else exactly the first 8139 bits.
void ReferenceParityOfLength(const Bytes& words, u32 length, u32 parity[2]) {
    // Below the limit the length is rounded up to whole words: 5 bytes give 64 bits, and 1017
    // bytes (8136 bits) give 8160, which is more than 8139. From 1018 bytes (8144 bits) on, the
    // count is cut to 8139. The buffer must therefore hold the rounded-up word, not just the given
    // length.
    const u32 bits = length * 8 < 8139 ? (length + 3) / 4 * 32 : 8139;
    u64 r = 0;
    for (u32 i = 0; i < bits; ++i) {
        const u64 f = ((words[i / 8] >> (i % 8)) & 1) ^ (r & 1);
        r >>= 1;
        if (f) r ^= 0x974798D860000ull;
    }
    parity[0] = u32(r);
    parity[1] = u32(r >> 32) & 0xFFFFF;
}

// A page with the two bytes of every 16-bit word exchanged.
Bytes Exchanged(Bytes page) {
    // Applying the exchange twice restores the page, so one helper converts in both directions. A
    // last odd byte would stay where it is.
    for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

class Icera : public bbmtest::SchemeFixture {
protected:
    // The cast is valid for ids 152 and 240 only, the schemes built on this base class.
    BBMgr_ICERABase& I() { return *static_cast<BBMgr_ICERABase*>(Scheme()); }
    // Serves one page to every socket and returns copies, so the results outlive the window. A
    // socket that is handed a null pointer gets an empty vector, which tests use to tell "not
    // programmed here" from a page of data.
    std::vector<Bytes> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(0, 4);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.push_back(data[s] ? Bytes(data[s], data[s] + PageBytes()) : Bytes());
        return out;
    }
};

TEST(IceraCodes, HeaderChecksum) {
    Bytes zeros(56, 0);
    // A zero sum gives all ones, so the stored value is the complement of the sum.
    EXPECT_EQ(BBMgr_ICERABase::CalculateChecksumI4(zeros.data(), 56), 0xFFFFFFFFu);
    // The worked copy: 1024 device blocks, copy 0, boot copies at 4..7.
    Bytes fields(56, 0);
    // Offsets here are four less than in the page, where the checksum comes first: the block count
    // at 12 is page byte 16, and the boot copies from 20 are page bytes 24 onward.
    ByteOrder::PutLe32(fields.data() + 12, 1024);
    for (u32 c = 0; c < 4; ++c) ByteOrder::PutLe32(fields.data() + 20 + 4 * c, 4 + c);
    u8 stored[4];
    ByteOrder::PutLe32(stored, BBMgr_ICERABase::CalculateChecksumI4(fields.data(), 56));
    // The value is 0xFFFFE9FB, the complement of 0x1604. That is the sum of the byte pairs read
    // high byte first: 0x0004 for 1024, then 0x0400, 0x0500, 0x0600 and 0x0700 for the boot
    // copies.
    EXPECT_EQ(Bytes(stored, stored + 4), (Bytes{0xFB, 0xE9, 0xFF, 0xFF}));
}

TEST(IceraCodes, FragmentCode) {
    struct Case { u32 offset; u8 value; u32 code; };
    // The first and the very last bit of a 528-byte fragment are set in turn, so a wrong bit order
    // or a short loop changes a result.
    const Case cases[] = {{0, 0x00, 0x0000}, {0, 0x01, 0x000D}, {527, 0x80, 0x20F3}};
    for (const Case& c : cases) {
        Bytes f(528, 0);
        f[c.offset] = c.value;
        EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(f.data(), 528), c.code) << c.offset;
    }
}

TEST(IceraCodes, FourBitParity) {
    Bytes f(528, 0);
    u32 parity[2];
    BBMgr_ICERA_4bitECC::CalculateParity(f.data(), 528, parity);
    EXPECT_EQ(parity[0], 0u);
    EXPECT_EQ(parity[1], 0u);
    f[0] = 0x01;
    BBMgr_ICERA_4bitECC::CalculateParity(f.data(), 528, parity);
    EXPECT_EQ(parity[0], 0xB9D42008u);
    EXPECT_EQ(parity[1], 0x670FAu);
    // These are the two lengths the pages use. Both are whole words and below 8139 bits, so the
    // plain reference, which codes exactly the bytes given, applies.
    for (u32 len : {520u, 528u}) {
        Bytes d(len);
        for (u32 i = 0; i < len; ++i) d[i] = u8(i * 37 + 11);
        u32 ref[2];
        ReferenceParity(d, ref);
        BBMgr_ICERA_4bitECC::CalculateParity(d.data(), len, parity);
        EXPECT_EQ(parity[0], ref[0]) << len;
        EXPECT_EQ(parity[1], ref[1]) << len;
    }
}

// Every length follows the code's definition, also those past the 8139
// message bits and those that end inside a word.
TEST(IceraCodes, FourBitParityOfEveryLength) {
    Bytes words(1200);
    for (size_t i = 0; i < words.size(); ++i) words[i] = u8(i * 53 + 7);
    // 1016 to 1020 straddle the switch from whole words to the fixed bit count. The 1200-byte
    // buffer leaves room for the word that a length ends in.
    for (u32 length : {1u, 5u, 519u, 1016u, 1017u, 1018u, 1019u, 1020u, 1100u, 1190u}) {
        u32 parity[2], ref[2];
        BBMgr_ICERA_4bitECC::CalculateParity(words.data(), length, parity);
        ReferenceParityOfLength(words, length, ref);
        EXPECT_EQ(parity[0], ref[0]) << length;
        EXPECT_EQ(parity[1], ref[1]) << length;
    }
}

TEST_F(Icera, DefaultLayout) {
    for (u32 id : {kIcera, kIcera4}) {
        SCOPED_TRACE(id);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        BuildInitialized(id);
        // With the defaults, blocks 0-3 are header copies, 4-7 boot copies, 8-15 boot spares, and
        // the file system starts at 16. Its 988 data blocks end at 16 + 988 = 1004, and the
        // remaining 20 of the 1024 are its reserve for bad blocks.
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
        EXPECT_EQ(I().m_BootSpareBlks, 8u);
        EXPECT_EQ(I().m_FSPartStartBlk[0], 16u);
        EXPECT_EQ(I().m_FSPartDataBlks[0], 988u);
        EXPECT_EQ(I().m_FSPartBBMax[0], 20);
        for (u32 b = 8; b < 16; ++b) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 7));
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 16));
        EXPECT_EQ(I().FindFSPartition(1003), 0);
        EXPECT_EQ(I().FindFSPartition(15), -1);
        // Bad block 5 pushes logical 5 to 6, but the boot spares absorb the shift, so logical 16
        // still maps to 16. Bad block 17 then shifts the file system on its own, and only on
        // socket 0.
        ASSERT_FALSE(PowerUp({{5, 17}}));
        EXPECT_EQ(Translate(2)[0], 2u);
        EXPECT_EQ(Translate(4)[0], 4u);
        EXPECT_EQ(Translate(5)[0], 6u);
        EXPECT_EQ(Translate(16)[0], 16u);
        EXPECT_EQ(Translate(17)[0], 18u);
        EXPECT_EQ(Translate(17)[1], 17u);
        DestroyScheme();
    }
}

TEST_F(Icera, SettingErrors) {
    struct Case { const char* what; u32 headers, maxBB, fsStart, start2, blocks1; const char* message; };
    // The limit must stay below the number of header copies, so that one good copy remains: 3 of 4
    // is refused, while 2 is accepted further down. With no copies, a test against copies minus
    // one would wrap to 0xFFFFFFFF and let the all-ones limit pass. Partition 1 would cover 16 to
    // 105 in the last case and run over block 100.
    const Case cases[] = {
        {"header limit 3 of 4", 4, 3, 16, 0, 0, "Too many BB allowed in header area!"},
        {"no header copies, all ones", 0, 0xFFFFFFFF, 16, 0, 0, "Too many BB allowed in header area!"},
        {"file system start before boot end", 4, 0, 7, 0, 0, "Filesystem start block error"},
        {"partition 1 runs into partition 2", 4, 0, 16, 100, 90, "FS partition settings overlapped!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().SetSetting("ICERA: Header Copies", c.headers);
        Host().SetSetting("ICERA: Max BB in Header Area", c.maxBB);
        Host().SetSetting("ICERA: Filesystem Start Block", c.fsStart);
        // A zero leaves the setting alone instead of clearing it, so the case that sets both
        // partition values stands last.
        if (c.start2) Host().SetSetting("ICERA: Filesystem 2nd Partition Start Block", c.start2);
        if (c.blocks1) Host().SetSetting("ICERA: Filesystem 1st Partition Blocks", c.blocks1);
        Build(kIcera);
        auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        // The shared layout raises it: its own file, at the line that does.
        EXPECT_EQ(e.file, "..\\BBMgr_ICERABase");
        // The reported line must itself contain the message text, so message and raise have to
        // stay on one source line.
        EXPECT_NE(platform_test::LineText("bbm/filesystem/BBMgr_ICERABase.cpp", e.line).find(c.message), std::string::npos);
        DestroyScheme();
    }
    Host().SetSetting("ICERA: Header Copies", 4);
    Host().SetSetting("ICERA: Max BB in Header Area", 2);
    Host().SetSetting("ICERA: Filesystem 2nd Partition Start Block", 100);
    Host().SetSetting("ICERA: Filesystem 1st Partition Blocks", 50);
    BuildInitialized(kIcera);
    // Partition 1 covers 16 to 65, and the 34 blocks from 66 to 99 are its reserve. Reserve blocks
    // belong to no partition, so 66 gives -1.
    EXPECT_EQ(I().m_FSPartBBMax[0], 34);
    EXPECT_EQ(I().FindFSPartition(66), -1);
    EXPECT_EQ(I().FindFSPartition(100), 1);
}

TEST_F(Icera, HeaderAndBitmapPages) {
    for (u32 id : {kIcera, kIcera4}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({{4, 9}, {}, {}, {}}));
        const auto headers = Pages(1, 0);
        const Bytes& h = headers[0];
        EXPECT_EQ(ByteOrder::GetLe32(h.data() + 16), 1024u);
        // The copy number equals the header block: block 1 carries copy 1.
        EXPECT_EQ(h[20], 1u);
        // Block 4 is bad on socket 0, so its boot copies lie in 5, 6, 7 and 8. Socket 1 has no bad
        // blocks and starts at 4.
        EXPECT_EQ(ByteOrder::GetLe32(h.data() + 24), 5u);
        EXPECT_EQ(ByteOrder::GetLe32(h.data() + 36), 8u);
        EXPECT_EQ(ByteOrder::GetLe32(headers[1].data() + 24), 4u);
        // The checksum covers bytes 4 to 59 and leaves out its own four bytes. In scheme 240 the
        // field at byte 56 lies inside that range, so it must be filled in before the sum is
        // taken.
        EXPECT_EQ(ByteOrder::GetLe32(h.data()), BBMgr_ICERABase::CalculateChecksumI4(h.data() + 4, 56));
        if (id == kIcera4) {
            EXPECT_EQ(ByteOrder::GetLe32(h.data() + 56), 8u);
        }
        const Bytes bitmap = Pages(1, 1)[0];
        // One bit per block, lowest bit first: block 4 is bit 4 of byte 0, and block 9 is bit 1 of
        // byte 1.
        EXPECT_EQ(bitmap[0], 0x10);
        EXPECT_EQ(bitmap[1], 0x02);
        EXPECT_EQ(bitmap[2], 0x00);
        for (const Bytes* page : {&h, &bitmap})
            for (u32 k = 0; k < 4; ++k) {
                // The code slots sit at byte 8 of each 16-byte spare chunk, while the 528-byte
                // fragments cut straight through the page. All four slots therefore fall inside
                // fragment 3 (bytes 1584 to 2111), and slots 0 to 2 must be written before that
                // fragment is coded.
                const u8* slot = page->data() + 2048 + 8 + 16 * k;
                if (id == kIcera) {
                    // A fragment's own slot counts as zero; earlier slots keep their values.
                    Bytes frag(page->begin() + 528 * k, page->begin() + 528 * k + 528);
                    const u32 own = 2048 + 8 + 16 * k - 528 * k;
                    // True for k = 3 only, where the slot starts at 2104 - 1584 = 520. For k = 0
                    // it would be 2056, far outside the fragment.
                    if (own + 1 < 528) frag[own] = frag[own + 1] = 0;
                    EXPECT_EQ(ByteOrder::GetLe16(slot), BBMgr_ICERA::mphalnand_ECCCalculate(frag.data(), 528)) << k;
                } else {
                    u32 ref[2];
                    // The last fragment stops at 520 bytes, just before its own 8-byte parity, so
                    // no zeroing is needed.
                    ReferenceParity(Bytes(page->begin() + 528 * k, page->begin() + 528 * k + (k == 3 ? 520 : 528)), ref);
                    EXPECT_EQ(ByteOrder::GetLe32(slot), ref[0]) << k;
                    EXPECT_EQ(ByteOrder::GetLe32(slot + 4), ref[1]) << k;
                }
            }
        DestroyScheme();
    }
}

TEST_F(Icera, HeaderBlockBadOnOneSocket) {
    // The default limit is 0, which would fail socket 1 for its bad header block; a limit of 1
    // keeps it in.
    Host().SetSetting("ICERA: Max BB in Header Area", 1);
    BuildInitialized(kIcera);
    ASSERT_FALSE(PowerUp({{}, {2}, {}, {}}));
    BadBlockMgr::DATA_MODE_E mode;
    // Page 5 is neither header nor bitmap, yet the socket must get nothing there either, since its
    // whole block is bad.
    for (u32 page : {0u, 1u, 5u}) {
        const auto pages = Pages(2, page, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_TRUE(pages[1].empty());
        EXPECT_FALSE(pages[0].empty());
    }
    EXPECT_EQ(Scheme()->BBMDisturbBlankCheck(), 1);
}

TEST_F(Icera, SocketsOverTheirLimits) {
    BuildInitialized(kIcera);
    // Blocks 4 to 12 are nine bad blocks in the boot area of 4 copies and 8 spares, one more than
    // it can lose. Socket 1 loses one header block against a limit of 0. Index 0 is logged as DUT4
    // and index 1 as DUT3.
    ASSERT_FALSE(PowerUp({{4, 5, 6, 7, 8, 9, 10, 11, 12}, {2}, {}, {}}));
    EXPECT_EQ(EventLogLines("There are too many bad blocks(9) within boot code copy area on DUT4, only #8 BB allowed\n"),
              1);
    EXPECT_EQ(EventLogLines("There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"),
              1);
    const auto reports = NewSocketFailReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].mask, 1u);
    EXPECT_EQ(reports[1].mask, 2u);
}

TEST_F(Icera, TableReadBack) {
    for (u32 id : {kIcera, kIcera4}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({{9, 700}, {}, {}, {}}));
        EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE);
        EXPECT_EQ(Scheme()->BB_TableGetNumPages(), 4);
        int block = -1, page = -1;
        // There is one table page per header copy, so index 4 is past the end and must leave block
        // and page untouched.
        EXPECT_EQ(Scheme()->BB_TableQueryPage(4, block, page), 0);
        EXPECT_EQ(block, -1);
        const Bytes bitmap = Pages(0, 1)[0];
        // As the engine's table scan stores it: one bus word per device
        // byte, in the host's order, the byte in its low half.
        std::vector<u16> words(bitmap.size());
        for (size_t i = 0; i < bitmap.size(); ++i) words[i] = u16(0xFF00 | bitmap[i]);
        // All four sockets read socket 0's bitmap, so a listed block comes back with all four
        // socket bits set, 0x0F.
        u16* data[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
        u8 info[1024];
        EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
        for (int i = 0; i < 4; ++i) {
            // The result is not ready until the fourth table page has been analysed, so this query
            // gives 0 in every round and 1 only after the loop.
            EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info), 0) << i;
            EXPECT_EQ(Scheme()->BB_TableQueryPage(i, block, page), 1);
            EXPECT_EQ(block, i);
            EXPECT_EQ(page, 1);
            EXPECT_EQ(Scheme()->BB_TableAnalyzeResult(i, data), 1) << i;
        }
        ASSERT_EQ(Scheme()->BB_GetBadBlockInfo(info), 1);
        EXPECT_EQ(info[9], 0x0F);
        EXPECT_EQ(info[700], 0x0F);
        EXPECT_EQ(info[8], 0x00);
        // A changed slot is a mismatch.
        words[2048 + 8] ^= 1;
        // The log may already hold this line from an earlier round, so the count is compared with
        // the one before the call.
        const int before = EventLogLines("BB_TableAnalyzeResult ECC mismatch!\n");
        EXPECT_EQ(Scheme()->BB_TableAnalyzeResult(0, data), 0);
        EXPECT_EQ(EventLogLines("BB_TableAnalyzeResult ECC mismatch!\n"), before + 1);
        DestroyScheme();
    }
}

// A 16-bit device: each page is built and coded with the two bytes of every
// word exchanged and handed out exchanged back; the bitmap pages read back
// over the bus (a word's high half is the page's first byte) give the bad
// blocks written.
TEST_F(Icera, SixteenBitDevicePagesInByteOrderAndTheirReadBack) {
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    for (u32 id : {kIcera, kIcera4}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({{4, 9, 700}, {}, {}, {}}));
        auto w = ImageWindow(0, 4);
        // Page 64 of the window is page 0 of block 1, the header page served below, at 64 pages
        // per block.
        const Bytes image(w->bytes.begin() + long(PageBytes() * 64), w->bytes.begin() + long(PageBytes() * 65));
        const Bytes h = Exchanged(Pages(1, 0)[0]);
        EXPECT_EQ(ByteOrder::GetLe32(h.data() + 16), 1024u);
        EXPECT_EQ(h[20], 1u);
        EXPECT_EQ(ByteOrder::GetLe32(h.data() + 24), 5u);
        EXPECT_EQ(ByteOrder::GetLe32(h.data()), BBMgr_ICERABase::CalculateChecksumI4(h.data() + 4, 56));
        // Outside the fields the image's page, in the device's order.
        const Bytes device = Exchanged(h);
        // The header fields end well before byte 100; from there the main area must still be the
        // image's own data.
        EXPECT_EQ(Bytes(device.begin() + 100, device.begin() + 2048), Bytes(image.begin() + 100, image.begin() + 2048));
        const Bytes bitmap = Exchanged(Pages(1, 1)[0]);
        EXPECT_EQ(bitmap[0], 0x10);
        EXPECT_EQ(bitmap[1], 0x02);
        // 700 = 87 * 8 + 4, so it is bit 4 of byte 87.
        EXPECT_EQ(bitmap[87], 0x10);  // block 700
        for (const Bytes* page : {&h, &bitmap})
            for (u32 k = 0; k < 4; ++k) {
                const u8* slot = page->data() + 2048 + 8 + 16 * k;
                Bytes frag(page->begin() + 528 * k, page->begin() + 528 * k + 528);
                if (id == kIcera) {
                    const u32 own = 2048 + 8 + 16 * k - 528 * k;
                    if (own + 1 < 528) frag[own] = frag[own + 1] = 0;
                    EXPECT_EQ(ByteOrder::GetLe16(slot), BBMgr_ICERA::mphalnand_ECCCalculate(frag.data(), 528)) << k;
                } else {
                    u32 ref[2];
                    ReferenceParityOfLength(frag, k == 3 ? 520 : 528, ref);
                    EXPECT_EQ(ByteOrder::GetLe32(slot), ref[0]) << k;
                    EXPECT_EQ(ByteOrder::GetLe32(slot + 4), ref[1]) << k;
                }
            }
        std::vector<std::vector<u16>> words(MAX_SOCKETS);
        u16* data[MAX_SOCKETS];
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            const Bytes device = Pages(0, 1)[s];
            for (size_t i = 0; i + 1 < device.size(); i += 2) words[s].push_back(u16(device[i] << 8 | device[i + 1]));
            // The pointer is taken only after the vector is filled, because push_back may move its
            // storage.
            data[s] = words[s].data();
        }
        EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Scheme()->BB_TableAnalyzeResult(i, data), 1) << i;
        u8 info[1024];
        ASSERT_EQ(Scheme()->BB_GetBadBlockInfo(info), 1);
        // Each socket reads its own bitmap here, so only bit 0, socket 0, is set.
        for (u32 b : {4u, 9u, 700u}) EXPECT_EQ(info[b], 0x01) << b;
        EXPECT_EQ(info[5], 0x00);
        EXPECT_EQ(info[701], 0x00);
        DestroyScheme();
    }
}

// With no header copies there is no table to read: the scheme must not
// report every block good.
TEST_F(Icera, NoHeaderCopiesReportNoTable) {
    Host().SetSetting("ICERA: Header Copies", 0);
    // Without header copies, four boot copies from block 0 would end just before block 4.
    Host().SetSetting("ICERA: Filesystem Start Block", 4);
    BuildInitialized(kIcera);
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    u8 info[1024];
    // 0 means that no table information exists; 1 with a zeroed array would claim good blocks.
    EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info), 0);
}

TEST_F(Icera, NullScratchOfTheTableCheckIsTheSchemesError) {
    BuildInitialized(kIcera4);
    ASSERT_FALSE(PowerUp({}));
    std::vector<u16> words(2112, 0);
    u16* data[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
    // Set after initialisation and power-up, so the first allocation to fail is the one made
    // inside the table check.
    Host().SetMemAllocFailAt(1);
    auto e = Raised([&] { Scheme()->BB_TableAnalyzeResult(0, data); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Malloc is not successful.");
}

TEST_F(Icera, NullAllocationIsTheSchemesError) {
    Build(kIcera);
    // The third allocation fails, so an error after earlier ones have succeeded is covered too.
    Host().SetMemAllocFailAt(3);
    auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
}

}  // namespace
