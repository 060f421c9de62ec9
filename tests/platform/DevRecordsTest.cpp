// The device parameter record's layout and the image window's bounds.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "DevRecords.h"
#include "ImagePageInfo.h"

namespace {

TEST(DevParms, FieldsSitAtTheirRecordOffsets) {
    // The last field starts at 0x40 and takes 20 bytes, 0x54 or 84 in all, so the record has no
    // padding at its end.
    EXPECT_EQ(sizeof(DEVPARMS), 84u);
    struct Field {
        const char* name;
        size_t offset;
        size_t expected;
        size_t width;
        size_t expectedWidth;
    };
// Takes offset and width from the compiler and the name from the token. Checking the width too
// catches a narrowed field whose neighbours stay in place through padding.
#define FIELD(f, at, w) {#f, offsetof(DEVPARMS, f), at, sizeof(DEVPARMS::f), w}
    const Field fields[] = {
        FIELD(m_HostParmA, 0x00, 4),      FIELD(m_AdapterNum, 0x04, 4),   FIELD(m_HostParmB, 0x08, 1),
        FIELD(m_Reserved09, 0x09, 1),     FIELD(m_MfgID, 0x0A, 2),        FIELD(m_DevID, 0x0C, 2),
        FIELD(m_DataWidth, 0x0E, 1),      FIELD(m_Reserved0F, 0x0F, 1),   FIELD(m_DevSize, 0x10, 4),
        FIELD(m_NumSectors, 0x14, 4),     FIELD(m_NumPins, 0x18, 2),      FIELD(m_Supply1, 0x1A, 2),
        FIELD(m_Supply2, 0x1C, 2),        FIELD(m_Supply3, 0x1E, 2),      FIELD(m_HostParmC, 0x20, 4),
        FIELD(m_EraseBusyCount, 0x24, 4), FIELD(m_ProgBusyCount, 0x28, 4), FIELD(m_HostParmD, 0x2C, 4),
        FIELD(m_BBMarkDefault, 0x30, 4),  FIELD(m_OptFlags1, 0x34, 4),    FIELD(m_OptFlags2, 0x38, 4),
        FIELD(m_OptFlags3, 0x3C, 4),      FIELD(m_HostParmsE, 0x40, 20),
    };
#undef FIELD
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.offset, f.expected);
        EXPECT_EQ(f.width, f.expectedWidth);
    }
    EXPECT_EQ(sizeof(DEVPINS), 8u);
    EXPECT_EQ(sizeof(DEVSECTORS), 8u);
}

// A window of 2 pages of 2112 bytes starting at image offset 4224 (page 2).
class ImageWindow : public ::testing::Test {
protected:
    static constexpr u32 kPage = 2112;
    ImageWindow() : bytes(2 * kPage, 0x5A), window{} {
        window.beg_data_p = bytes.data();
        // The end pointer names the last valid byte, not the one after it.
        window.end_data_p = bytes.data() + bytes.size() - 1;
        window.BegOffsetSet(2 * kPage);
        // The value-initialised window would hold position 0, which counts as a real position, so
        // the absence of one is set explicitly.
        window.stream_pos = ImagePageInfo::kNoStreamPos;
    }
    std::vector<u8> bytes;
    ImagePageInfo window;
};

TEST_F(ImageWindow, PagesInsideAndOutside) {
    struct Case {
        const char* what;
        u64 offset;
        u32 length;
        bool inside;
    };
    // The window covers offsets 4224 to 8447. The last page runs from 6336 to exactly 8447, and
    // one byte later it would end at 8448. The huge length is there for overflow: 4224 +
    // 0xFFFFFFFF wraps to 4223 in 32 bits and could pass for a small end.
    const Case cases[] = {
        {"first page", 2 * kPage, kPage, true},
        {"last page ends at the last valid byte", 3 * kPage, kPage, true},
        {"one byte past the last valid byte", 3 * kPage + 1, kPage, false},
        {"page before the window", kPage, kPage, false},
        {"straddles the window start", 2 * kPage - 1, kPage, false},
        {"far beyond", u64(1) << 40, 1, false},
        {"huge length", 2 * kPage, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u8* at = window.DataAt(c.offset, c.length);
        EXPECT_EQ(at != nullptr, c.inside);
        if (at) {
            // The window's first offset maps to the start of the buffer, so offset 6336 gives byte
            // 2112.
            EXPECT_EQ(at, bytes.data() + (c.offset - 2 * kPage));
        }
    }
}

TEST_F(ImageWindow, OffsetWordsAndStreamPosition) {
    // A value above 32 bits shows that both halves are stored and joined again.
    window.BegOffsetSet(0x123456789ull);
    EXPECT_EQ(window.beg_offset_lo, 0x23456789u);
    EXPECT_EQ(window.beg_offset_hi, 0x1u);
    EXPECT_EQ(window.BegOffsetGet(), 0x123456789ull);
    EXPECT_FALSE(window.HasStreamPos());
    window.stream_pos = 0;
    EXPECT_TRUE(window.HasStreamPos());
}

}  // namespace
