// Devices that share a page store share the pages they store alike: each
// must still hold its own contents whatever the others do to theirs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NandDevice.h"
#include "PageStore.h"

namespace {

using sim::NandDevice;

constexpr u64 kLater = 10'000'000;  // far beyond any operation's time

class SharedPages : public ::testing::Test {
protected:
    SharedPages() {
        for (auto& device : m_devices) device.SetPower(true, 0);
    }

    void Program(NandDevice& device, u32 row, const std::vector<u8>& data) {
        device.Command(0x80, Now());
        for (u8 byte : {u8(0), u8(0), u8(row), u8(row >> 8)}) device.Address(byte, Now());
        device.DataInBulk(data.data(), u32(data.size()), Now());
        device.Command(0x10, Now());
    }
    void EraseBlock(NandDevice& device, u32 block) {
        const u32 row = block * NandDevice::kPagesPerBlock;
        device.Command(0x60, Now());
        device.Address(u8(row), Now());
        device.Address(u8(row >> 8), Now());
        device.Command(0xD0, Now());
    }
    static std::vector<u8> Stored(const NandDevice& device, u32 row) {
        std::vector<u8> page(NandDevice::kPageBytes);
        device.PageRead(row, page.data());
        return page;
    }
    static std::vector<u8> Pattern(u8 seed) {
        std::vector<u8> page(NandDevice::kPageBytes);
        for (u32 i = 0; i < page.size(); ++i) page[i] = u8(seed + i * 13 + (i >> 7));
        return page;
    }
    u64 Now() { return m_now += kLater; }

    std::shared_ptr<sim::PageStore> m_store = std::make_shared<sim::PageStore>(NandDevice::kPageBytes);
    NandDevice m_devices[3] = {NandDevice({}, m_store), NandDevice({}, m_store), NandDevice({}, m_store)};
    u64 m_now = 0;
};

TEST_F(SharedPages, EachDeviceKeepsItsOwnPageWhateverTheOthersDo) {
    const std::vector<u8> page = Pattern(7), erased(NandDevice::kPageBytes, 0xFF);
    const u32 row = 5 * NandDevice::kPagesPerBlock + 3;
    for (auto& device : m_devices) Program(device, row, page);
    // The same contents at another row of the first device, too.
    Program(m_devices[0], row + 1, page);

    // A second program clears bits on one device only.
    std::vector<u8> cleared = page;
    std::vector<u8> mask(NandDevice::kPageBytes, 0xFF);
    for (u32 i = 100; i < 200; ++i) mask[i] = 0x0F;
    for (u32 i = 100; i < 200; ++i) cleared[i] &= 0x0F;
    Program(m_devices[1], row, mask);
    // A factory mark written into the third device's copy.
    m_devices[2].MarkFactoryBad(5, 3);
    std::vector<u8> marked = page;
    marked[NandDevice::kMainBytes] = 0x00;
    // The first device's block erased: the others keep theirs.
    EraseBlock(m_devices[0], 5);

    EXPECT_EQ(Stored(m_devices[0], row), erased);
    EXPECT_EQ(Stored(m_devices[0], row + 1), erased);
    EXPECT_EQ(Stored(m_devices[1], row), cleared);
    EXPECT_EQ(Stored(m_devices[2], row), marked);
    EXPECT_EQ(m_devices[0].StoredPages(), 0u);
    EXPECT_EQ(m_devices[1].StoredPages(), 1u);

    // The erase gave the shared page back: the same contents stored again
    // must not take it while it waits to be reused, or the next page taken
    // would overwrite them.
    Program(m_devices[1], row + 2, page);
    Program(m_devices[0], row, Pattern(9));
    EXPECT_EQ(Stored(m_devices[1], row + 2), page);
    EXPECT_EQ(Stored(m_devices[0], row), Pattern(9));
    EXPECT_EQ(Stored(m_devices[1], row), cleared);
    EXPECT_EQ(Stored(m_devices[2], row), marked);
}

}  // namespace
