// The one-time-programmable area through the engine: program, verify, read
// and blank check of its sectors on a device record that has one, with the
// simulated parts entering the area by the record's command sequence.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "TestRecord.h"

namespace operationstest {
namespace {

using AT = AlgorithmTypes;

constexpr u32 kBlocks = 16;
// The area's sectors after the 16 block sectors: a whole page, part of a
// page, and the spare area of a third page.
struct OtpSector {
    u32 bytes, page, column;
};
const OtpSector kSectors[] = {{2112, 0, 0}, {512, 1, 0}, {64, 2, 2048}};
constexpr u32 kFirstOtp = kBlocks;
constexpr u32 kOtpSectors = 3;
// Sector 0's first bytes stay erased, so its first non-blank word is word 10.
constexpr u32 kBlankLead = 10;

struct CommandForm {
    const char* name;
    std::vector<u8> entry;
    u8 flags;  // bit 0 read confirm, bit 1 program confirm
    u8 readConfirm;
    u8 programConfirm;
};

const CommandForm kForms[] = {
    {"two entry commands, usual confirms", {0x5A, 0xA5}, 0x3, 0x30, 0x10},
    {"own confirm commands", {0x3C}, 0x3, 0x31, 0x1A},
    {"no read confirm", {0x5A, 0xA5, 0x3C}, 0x2, 0x00, 0x10},
};

class OtpTest : public EngineFixture {
public:
    ~OtpTest() override { DestroyEngine(); }

    // A new programmer and record for the next case of a table.
    void FreshProgrammer() {
        DestroyEngine();
        NewProgrammer(Generation::kStandard);
        for (int s = 0; s < MAX_SOCKETS; ++s) Fpga().InsertDevice(s);
        m_record = TestRecord(kBlocks);
    }

    void StartOn(const CommandForm& form) {
        for (const OtpSector& s : kSectors) m_record.AddOtpSector(s.bytes, 0, s.page, s.column);
        m_record.SetOtpCommands(form.entry, form.flags, form.readConfirm, form.programConfirm);
        sim::NandDevice::OtpArea area;
        area.entry = form.entry;
        area.hasReadConfirm = form.flags & 0x1;
        area.readConfirm = form.readConfirm;
        area.programConfirm = form.programConfirm;
        for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).SetOtpArea(area);
        Start(kNone, [this] { return m_record.Create(); });
        // The array's blank check looks at block 0 only; the area's sectors stay selected.
        SelectOnly(1, 0, 1);
        for (u32 i = 0; i < kOtpSectors; ++i) Host().SetBlockFlag(1, kFirstOtp + i, 1);
        PowerUp();
        MakeOtpImage();
    }

    void MakeOtpImage() {
        const u32 first = m_record.SectorStart(kFirstOtp);
        m_otpImage.assign(m_record.SectorStart(kFirstOtp + kOtpSectors - 1) +
                              m_record.SectorBytes(kFirstOtp + kOtpSectors - 1) - first,
                          0xFF);
        for (u32 i = kBlankLead; i < m_otpImage.size(); ++i) m_otpImage[i] = u8(i * 5 + 1);
    }
    // The image bytes of sector `index`.
    const u8* SectorImage(u32 index) const {
        return m_otpImage.data() + m_record.SectorStart(index) - m_record.SectorStart(kFirstOtp);
    }

    // A window over sectors [first, first + count) of the area; zeroed for a read.
    std::unique_ptr<Window> OtpWindow(u32 first, u32 count, bool zeroed = false) {
        std::unique_ptr<Window> w(new Window);
        const u32 from = m_record.SectorStart(first) - m_record.SectorStart(kFirstOtp);
        const u32 to = m_record.SectorStart(first + count - 1) + m_record.SectorBytes(first + count - 1) -
                       m_record.SectorStart(kFirstOtp);
        w->bytes.assign(m_otpImage.begin() + from, m_otpImage.begin() + to);
        if (zeroed) std::fill(w->bytes.begin(), w->bytes.end(), 0);
        std::memset(&w->info, 0, sizeof w->info);
        w->info.beg_data_p = w->bytes.data();
        w->info.end_data_p = w->bytes.data() + w->bytes.size() - 1;
        w->info.BegOffsetSet(m_record.SectorStart(first));
        w->info.first_blk = first;
        w->info.num_blks = count;
        w->info.stream_pos = ImagePageInfo::kNoStreamPos;
        return w;
    }

    std::vector<u8> OtpPage(int socket, u32 page) {
        std::vector<u8> bytes(kPageBytes);
        Device(socket).OtpPageRead(page, bytes.data());
        return bytes;
    }
    // Whether the area holds sector `i` of the table as the image has it,
    // and nothing else on its page.
    bool HoldsSector(int socket, u32 i) {
        std::vector<u8> expected(kPageBytes, 0xFF);
        std::memcpy(expected.data() + kSectors[i].column, SectorImage(kFirstOtp + i), kSectors[i].bytes);
        return OtpPage(socket, kSectors[i].page) == expected;
    }
    bool SectorBlank(int socket, u32 i) { return OtpPage(socket, kSectors[i].page) == std::vector<u8>(kPageBytes, 0xFF); }

    int ProgramOtp(u32 first, u32 count) {
        std::unique_ptr<Window> w = OtpWindow(first, count);
        return Engine().Program(w->info);
    }

    TestRecord m_record{kBlocks};
    std::vector<u8> m_otpImage;
};

TEST_F(OtpTest, ProgramVerifyReadAndBlankCheckInEachCommandForm) {
    for (const CommandForm& form : kForms) {
        SCOPED_TRACE(form.name);
        FreshProgrammer();
        StartOn(form);

        EXPECT_EQ(Engine().BlankCheck(), OP_PASS);
        EXPECT_TRUE(TraceHas("StdNand::BlankCheckOTP()\n"));
        EXPECT_TRUE(TraceHas("StdNand::BlankCheck()  BlankCheck OTP pages finished\n"));

        EXPECT_EQ(ProgramOtp(kFirstOtp, kOtpSectors), OP_PASS);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 i = 0; i < kOtpSectors; ++i) EXPECT_TRUE(HoldsSector(s, i)) << s << " sector " << i;
            EXPECT_EQ(Device(s).StoredPages(), 0u) << s;  // the array is untouched
            EXPECT_FALSE(Device(s).InOtpMode()) << s;     // the final reset leaves the area
        }
        for (u32 i = 0; i < kOtpSectors; ++i)
            EXPECT_TRUE(TraceHas("StdNand::ProgramOTP() sector #" + std::to_string(i) + "\n")) << i;

        std::unique_ptr<Window> verify = OtpWindow(kFirstOtp, kOtpSectors);
        EXPECT_EQ(Engine().Verify(verify->info), OP_PASS);
        EXPECT_TRUE(TraceHas("StdNand_MT29FOTP::VerifyOTP() sector #2\n"));

        std::unique_ptr<Window> read = OtpWindow(kFirstOtp, kOtpSectors, true);
        EXPECT_EQ(Engine().Read(read->info), OP_PASS);
        EXPECT_TRUE(read->bytes == m_otpImage);
        EXPECT_TRUE(TraceHas("StdNand::ReadOTP() sector #0\n"));
        EXPECT_TRUE(TakeReports().empty());

        // Now the area is written: its first non-blank word fails every socket.
        EXPECT_EQ(Engine().BlankCheck(), OP_BLANK_FAIL);
        const std::vector<sim::SocketFailReport> reports = TakeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].op, AT::BLANKCHECK);
        EXPECT_EQ(reports[0].mask, 0xF);
        EXPECT_EQ(reports[0].address, kBlankLead);  // block 0, page 0, column 0, word 10
        EXPECT_EQ(reports[0].detail, 0xFFFFu);
        PowerDown();
    }
}

struct SelectionCase {
    const char* name;
    u32 first, count;
    int deselected;  // an area sector the host does not select (-1 none)
    std::vector<bool> programmed;
};

TEST_F(OtpTest, SectorsFollowTheWindowAndTheHostsSelection) {
    const std::vector<SelectionCase> cases = {
        {"whole area", kFirstOtp, 3, -1, {true, true, true}},
        {"window from the second sector", kFirstOtp + 1, 2, -1, {false, true, true}},
        {"first sector only", kFirstOtp, 1, -1, {true, false, false}},
        {"middle sector not selected", kFirstOtp, 3, int(kFirstOtp + 1), {true, false, true}},
        {"blocks only", 0, 1, -1, {false, false, false}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgrammer();
        StartOn(kForms[0]);
        if (c.deselected >= 0) Host().SetBlockFlag(1, u32(c.deselected), 0);
        if (c.first < kFirstOtp) {
            MakeImage(1);
            EXPECT_EQ(EngineFixture::Program(c.first, c.count), OP_PASS);
        } else {
            EXPECT_EQ(ProgramOtp(c.first, c.count), OP_PASS);
        }
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 i = 0; i < kOtpSectors; ++i) {
                if (c.programmed[i]) EXPECT_TRUE(HoldsSector(s, i)) << s << " sector " << i;
                else EXPECT_TRUE(SectorBlank(s, i)) << s << " sector " << i;
            }
        }
        PowerDown();
    }
}

TEST_F(OtpTest, AMiscompareNamesTheSectorsAddressAndTheExpectedByte) {
    StartOn(kForms[0]);
    ASSERT_EQ(ProgramOtp(kFirstOtp, kOtpSectors), OP_PASS);
    // Socket 2 holds a flipped bit in word 7 of sector 1, socket 1 a zero in word 3 of sector 2.
    std::vector<u8> page = OtpPage(2, 1);
    page[7] = u8(page[7] ^ 0x01);
    Device(2).OtpPageLoad(1, page.data());
    page = OtpPage(1, 2);
    page[2048 + 3] = 0x00;
    Device(1).OtpPageLoad(2, page.data());

    std::unique_ptr<Window> w = OtpWindow(kFirstOtp, kOtpSectors);
    EXPECT_EQ(Engine().Verify(w->info), OP_PASS);  // the other sockets carry on
    const std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].op, AT::VERIFY);
    EXPECT_EQ(reports[0].mask, 0x4);
    EXPECT_EQ(reports[0].address, (0u << 12 | 1) + 0 + 7);
    EXPECT_EQ(reports[0].detail, SectorImage(kFirstOtp + 1)[7]);
    EXPECT_EQ(reports[1].mask, 0x2);
    EXPECT_EQ(reports[1].address, (0u << 12 | 2) + 2048 + 3);  // the column runs into the page field
    EXPECT_EQ(reports[1].detail, SectorImage(kFirstOtp + 2)[3]);
}

struct ForceCase {
    const char* name;
    bool force;
    bool selected;
    int result;
};

TEST_F(OtpTest, ForceOtpBlankCheckExaminesSectorsTheHostLeftOut) {
    const std::vector<ForceCase> cases = {
        {"selected", false, true, OP_BLANK_FAIL},
        {"not selected", false, false, OP_PASS},
        {"not selected, forced", true, false, OP_BLANK_FAIL},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgrammer();
        Host().SetSetting("Force OTP Blank Check", c.force ? 1 : 0);
        StartOn(kForms[0]);
        ASSERT_EQ(ProgramOtp(kFirstOtp + 2, 1), OP_PASS);
        for (u32 i = 0; i < kOtpSectors; ++i) Host().SetBlockFlag(1, kFirstOtp + i, c.selected ? 1 : 0);
        EXPECT_EQ(Engine().BlankCheck(), c.result);
        if (c.result != OP_PASS) {
            const std::vector<sim::SocketFailReport> reports = TakeReports();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].address, (0u << 12 | 2) + 2048);
        }
        EXPECT_EQ(TraceHas("Force OTP Blank Check Enabled \n"), c.force);
        PowerDown();
    }
}

}  // namespace
}  // namespace operationstest
