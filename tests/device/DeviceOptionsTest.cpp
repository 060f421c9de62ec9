// The device model's options, driven cycle by cycle without the FPGA: the
// 16-bit bus, the one-time-programmable area and the dies. Each case is
// something the engine tests rely on the model to get right.
#include <gtest/gtest.h>

#include <vector>

#include "NandDevice.h"

namespace {

using sim::NandDevice;

constexpr u64 kLater = 10'000'000;  // far beyond any operation's time

class DeviceOptions : public ::testing::Test {
protected:
    DeviceOptions() { m_device.SetPower(true, 0); }

    void Addressed(u8 command, u32 column, u32 row) {
        m_device.Command(command, Now());
        for (u8 byte : {u8(column), u8(column >> 8), u8(row), u8(row >> 8)}) m_device.Address(byte, Now());
    }
    void ReadPage(u32 column, u32 row) {
        Addressed(0x00, column, row);
        m_device.Command(0x30, Now());
    }
    u64 Now() { return m_now += kLater; }

    NandDevice m_device;
    u64 m_now = 0;
};

TEST_F(DeviceOptions, SixteenBitWordsKeepTheirUpperLinesAndCountColumnsInWords) {
    m_device.SetWordWide(true);
    Addressed(0x80, 10, 7);
    m_device.DataIn16(0xABCD, Now());
    m_device.DataIn(0x12, Now());  // lines 8-15 left to their pull-ups
    m_device.Command(0x10, Now());

    std::vector<u8> page(NandDevice::kPageBytes);
    m_device.PageRead(7, page.data());
    EXPECT_EQ(page[20], 0xAB);  // word 10 is bytes 20 (lines 8-15) and 21
    EXPECT_EQ(page[21], 0xCD);
    EXPECT_EQ(page[22], 0xFF);
    EXPECT_EQ(page[23], 0x12);
    EXPECT_EQ(page[24], 0xFF);

    ReadPage(10, 7);
    Now();
    EXPECT_EQ(m_device.DataOut16(Now()), 0xABCD);
    EXPECT_EQ(m_device.DataOut(Now()), 0x12);  // lines 0-7 of word 11
    std::vector<u8> bulk(4);
    m_device.DataOutBulk(bulk.data(), 4, Now());
    EXPECT_EQ(bulk, std::vector<u8>(4, 0xFF));
    m_device.MarkFactoryBad(3);
    m_device.PageRead(3 * 64, page.data());
    EXPECT_EQ(page[2048], 0x00);
    EXPECT_EQ(page[2049], 0x00);  // the whole first spare word

    // An 8-bit part sees lines 0-7 of a word cycle and pulls 8-15 up.
    NandDevice narrow;
    narrow.SetPower(true, 0);
    narrow.Command(0x90, Now());
    narrow.Address(0x00, Now());
    EXPECT_EQ(narrow.DataOut16(Now()), 0xFFAD);
}

struct EntryCase {
    const char* name;
    std::vector<u8> commands;
    bool entered;
};

TEST_F(DeviceOptions, TheOtpAreaIsEnteredByItsSequenceAndLeftByAReset) {
    NandDevice::OtpArea area;
    area.entry = {0x5A, 0xA5, 0x3C};
    const std::vector<EntryCase> cases = {
        {"in order", {0x5A, 0xA5, 0x3C}, true},
        {"restarted", {0x5A, 0x5A, 0xA5, 0x3C}, true},
        {"out of order", {0xA5, 0x5A, 0x3C}, false},
        {"broken by another command", {0x5A, 0x70, 0xA5, 0x3C}, false},
        {"then a reset", {0x5A, 0xA5, 0x3C, 0xFF}, false},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.SetOtpArea(area);
        for (u8 command : c.commands) m_device.Command(command, Now());
        EXPECT_EQ(m_device.InOtpMode(), c.entered);
    }

    // In the area: a program lands in the area page, an erase is refused,
    // and the array is untouched.
    m_device.SetOtpArea(area);
    for (u8 command : area.entry) m_device.Command(command, Now());
    Addressed(0x80, 4, 1);
    m_device.DataIn(0x42, Now());
    m_device.Command(0x10, Now());
    m_device.Command(0x60, Now());
    m_device.Address(1, Now());
    m_device.Address(0, Now());
    m_device.Command(0xD0, Now());
    std::vector<u8> page(NandDevice::kPageBytes);
    m_device.OtpPageRead(1, page.data());
    EXPECT_EQ(page[4], 0x42);
    EXPECT_EQ(m_device.Stats().erases, 0u);
    EXPECT_EQ(m_device.StoredPages(), 0u);
    // A row past the area fails.
    Addressed(0x80, 0, area.pages);
    m_device.DataIn(0x00, Now());
    m_device.Command(0x10, Now());
    EXPECT_NE(m_device.Status(Now()) & NandDevice::kStatusFail, 0);

    // The area's read needs its own confirm; the array's 0x30 gets nothing.
    area.readConfirm = 0x31;
    m_device.SetOtpArea(area);
    for (u8 command : area.entry) m_device.Command(command, Now());
    const u64 readsBefore = m_device.Stats().pageReads;
    ReadPage(0, 1);
    EXPECT_EQ(m_device.Stats().pageReads, readsBefore);
}

TEST_F(DeviceOptions, TheDieWhosePinIsLowTakesTheCycles) {
    m_device.SetDieChipEnables({0x08, 0xA1});
    m_device.Die(1).SetIdBytes({0xAD, 0xDA});
    EXPECT_EQ(m_device.ChipEnableLevel(), 1);
    EXPECT_FALSE(m_device.ChipEnablePin(0x0C, 0));  // not a chip enable
    EXPECT_TRUE(m_device.ChipEnablePin(0xA1, 0));
    EXPECT_EQ(m_device.SelectedDie(), 1u);
    EXPECT_EQ(m_device.ChipEnableLevel(), 0);

    Addressed(0x80, 0, 5);
    m_device.DataIn(0x11, Now());
    m_device.Command(0x10, Now());
    EXPECT_FALSE(m_device.Die(1).PageErased(5));
    EXPECT_TRUE(m_device.PageErased(5));
    m_device.Command(0x90, Now());
    m_device.Address(0x00, Now());
    EXPECT_EQ(m_device.DataOut(Now()), 0xAD);
    EXPECT_EQ(m_device.DataOut(Now()), 0xDA);

    // Both low: the lower die; none low: the last one keeps the bus.
    EXPECT_TRUE(m_device.ChipEnablePin(0x08, 0));
    EXPECT_EQ(m_device.SelectedDie(), 0u);
    m_device.ChipEnablePin(0x08, 1);
    m_device.ChipEnablePin(0xA1, 1);
    EXPECT_EQ(m_device.ChipEnableLevel(), 1);
    EXPECT_EQ(m_device.SelectedDie(), 1u);
    // Power reaches every die.
    m_device.SetPower(false, Now());
    EXPECT_FALSE(m_device.Die(1).Powered());
}

}  // namespace
