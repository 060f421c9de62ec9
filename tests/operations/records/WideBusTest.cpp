// A device with a 16-bit data bus (1024 + 32-word pages, the same 2112
// bytes) on the FPGA's page engine: program, verify and blank check move
// every byte of the image, each pair of image bytes as one device word,
// the first byte on lines 8-15.
#include <cstring>
#include <memory>
#include <vector>

#include "../EngineFixture.h"
#include "NANDAPI.h"
#include "TestRecord.h"

namespace operationstest {
namespace {

using AT = AlgorithmTypes;

constexpr u32 kBlocks = 16;
constexpr u32 kImageBlocks = 3;

class WideBusTest : public EngineFixture {
public:
    ~WideBusTest() override { DestroyEngine(); }

    void StartWide(bool idCheck = false) {
        DestroyEngine();
        NewProgrammer(Generation::kAccelerated);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            sim::NandDevice& device = Fpga().Device(s) ? Device(s) : Fpga().InsertDevice(s);
            device.SetWordWide(true);
        }
        m_record.parms.m_DataWidth = 16;
        m_record.params.m_MainSize = 1024;
        m_record.params.m_SpareSize = 32;
        // The FPGA's plain ports carry lines 0-7 only, so an ID read there
        // sees lines 8-15 pulled up; the ID is not what these tests are about.
        if (!idCheck) Host().SetSetting("forcely close safety ID check", 1);
        Start(kNone, [this] { return m_record.Create(); });
        PowerUp();
    }

    // Whether the FPGA's plain data ports carry lines 8-15: the maker's ID
    // byte then reads with lines 8-15 low, not pulled up.
    bool PlainPortsCarryUpperLines() {
        NANDHardwareAPI& api = *Engine().m_NandAPI_p;
        api.PinSet(PIN_NAME_E(Engine().m_pinCE), PIN_LOW);
        api.SetCLE(true);
        api.GangWrite(0x90);
        api.SetCLE(false);
        api.SetALE(true);
        api.GangWrite(0x00);
        api.SetALE(false);
        const u16 maker = api.SingleSocketRead();
        api.PinSet(PIN_NAME_E(Engine().m_pinCE), PIN_HIGH);
        return maker == 0x00AD;
    }

    // The image's blocks erased, found blank and programmed.
    void EraseBlankCheckAndProgram() {
        SelectOnly(0, 0, kImageBlocks);
        ASSERT_EQ(Engine().Erase(), OP_PASS);
        SelectOnly(1, 0, kImageBlocks);
        EXPECT_EQ(Engine().BlankCheck(), OP_PASS);
        MakeImage(kImageBlocks);
        EXPECT_EQ(Program(0, kImageBlocks), OP_PASS);
    }

    // Pages 0, 17 and 63 of the image's blocks are on every socket as the
    // image has them, each word with its first byte on lines 8-15.
    void ExpectDevicesHoldTheImage() {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 b = 0; b < kImageBlocks; ++b) {
                for (u32 p : {0u, 17u, 63u}) {
                    const std::vector<u8> stored = DevicePage(s, b, p);
                    const u8* image = ImagePage(b, p);
                    ASSERT_TRUE(std::memcmp(stored.data(), image, kPageBytes) == 0) << s << " " << b << " " << p;
                    // Word 100: image bytes 200 (lines 8-15) and 201 (lines 0-7).
                    ASSERT_EQ(WordOf(stored, 100), u16(image[200] << 8 | image[201]));
                }
            }
        }
    }

    // Word w of a device page as the part puts it on the bus.
    static u16 WordOf(const std::vector<u8>& page, u32 w) { return u16(page[2 * w] << 8 | page[2 * w + 1]); }

    TestRecord m_record{kBlocks};
};

TEST_F(WideBusTest, FastProgramVerifyAndBlankCheckCarryEveryImageByteInDeviceWordOrder) {
    StartWide();
    ASSERT_EQ(Engine().m_PageBytes, kPageBytes);
    EraseBlankCheckAndProgram();
    EXPECT_GT(Fpga().Stats().pagePrograms, 0u);
    ExpectDevicesHoldTheImage();
    EXPECT_EQ(Verify(0, kImageBlocks), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(Engine().BlankCheck(), OP_BLANK_FAIL);
}

struct UpperLineCase {
    const char* name;
    u32 byteInPage;  // the byte whose bit flips on read
    u8 bits;
};

TEST_F(WideBusTest, AFlipOnEitherHalfOfAWordFailsTheFastVerify) {
    const UpperLineCase cases[] = {
        {"lines 8-15 of word 0", 0, 0x80},
        {"lines 0-7 of word 0", 1, 0x01},
        {"lines 8-15 of a spare word", 2048 + 6, 0x10},
    };
    for (const UpperLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_record = TestRecord(kBlocks);
        StartWide();
        MakeImage(kImageBlocks);
        ASSERT_EQ(Program(0, kImageBlocks), OP_PASS);
        Device(2).AddReadFlip(1, 0, c.byteInPage, c.bits);
        EXPECT_EQ(Verify(0, kImageBlocks), OP_PASS);  // the other sockets carry on
        const std::vector<sim::SocketFailReport> reports = TakeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].op, AT::VERIFY);
        EXPECT_EQ(reports[0].mask, 0x4);
        EXPECT_EQ(reports[0].address, 1u << 12 | 0);
        PowerDown();
    }
}

// The standard path writes and reads each word through the FPGA's plain
// data ports, which must carry all 16 lines for it.
TEST_F(WideBusTest, StandardProgramVerifyReadAndBlankCheckInDeviceWordOrder) {
    m_record.parms.m_OptFlags3 = 0x4;  // the standard path on any FPGA
    StartWide();
    if (!PlainPortsCarryUpperLines()) GTEST_SKIP() << "the FPGA model's plain data ports carry lines 0-7 only";
    // Identification compares whole words.
    EXPECT_EQ(Engine().IDCheck(), 1);
    EraseBlankCheckAndProgram();
    EXPECT_EQ(Fpga().Stats().pagePrograms, 0u);
    ExpectDevicesHoldTheImage();
    EXPECT_EQ(Verify(0, kImageBlocks), OP_PASS);
    int result = -1;
    const std::vector<u8> read = ReadSocket(3, 0, kImageBlocks, &result);
    EXPECT_EQ(result, OP_PASS);
    EXPECT_TRUE(std::memcmp(read.data(), ImagePage(0, 0), read.size()) == 0);
    EXPECT_TRUE(TakeReports().empty());

    // A flip on lines 8-15 of word 300 of block 1, page 2 on socket 0.
    Device(0).AddReadFlip(1, 2, 600, 0x04);
    EXPECT_EQ(Verify(0, kImageBlocks), OP_PASS);
    const std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::VERIFY);
    EXPECT_EQ(reports[0].mask, 0x1);
    EXPECT_EQ(reports[0].address, 1u << 12 | 2);
    EXPECT_EQ(Engine().BlankCheck(), OP_BLANK_FAIL);
}

TEST_F(WideBusTest, MarksAreWholeSpareWords) {
    m_record = TestRecord(kBlocks);
    DestroyEngine();
    NewProgrammer(Generation::kAccelerated);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        sim::NandDevice& device = Fpga().Device(s) ? Device(s) : Fpga().InsertDevice(s);
        device.SetWordWide(true);
    }
    Device(1).MarkFactoryBad(5);
    Device(3).MarkFactoryBad(9, 1);
    m_record.parms.m_DataWidth = 16;
    m_record.params.m_MainSize = 1024;
    m_record.params.m_SpareSize = 32;
    Host().SetSetting("forcely close safety ID check", 1);
    Start(kSkip, [this] { return m_record.Create(); });
    PowerUp();
    for (u32 b = 0; b < kBlocks; ++b) {
        const u8 expected = b == 5 ? 0x2 : b == 9 ? 0x8 : 0x0;
        EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[b], expected) << b;
    }
}

}  // namespace
}  // namespace operationstest
