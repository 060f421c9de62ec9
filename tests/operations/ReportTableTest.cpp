// Every socket-fail report of program, verify, read, erase and blank check:
// one fault on one socket each, the operation's result, and the report's
// operation, mask, failure address (block << 12 | page, plus the word for
// word compares) and detail.
#include <functional>

#include "EngineFixture.h"

namespace operationstest {
namespace {

using AT = AlgorithmTypes;

struct ReportCase {
    const char* name;
    u32 scheme;
    bool programFirst;  // program image blocks 0-1 before the fault
    std::function<void(EngineFixture&)> fault;
    std::function<int(EngineFixture&)> run;
    int result;
    AT::DEV_OP_E op;
    u8 mask;
    u32 address;
    u32 detail;
    bool perSocket = false;  // the steered scheme serves every page per socket
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportTableTest : public EngineFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTableTest, ReportsTheFailingSocket) {
    const ReportCase& c = GetParam();
    Steer().perSocket = c.perSocket;
    Start(c.scheme);
    MakeImage(2);
    SelectOnly(0, 0, 2);
    SelectOnly(1, 0, 2);
    PowerUp();
    if (c.programFirst) {
        ASSERT_EQ(Program(0, 2), OP_PASS);
    }
    TakeReports();
    c.fault(*this);
    EXPECT_EQ(c.run(*this), c.result);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, c.op);
    EXPECT_EQ(reports[0].mask, c.mask);
    EXPECT_EQ(reports[0].address, c.address);
    EXPECT_EQ(reports[0].detail, c.detail);
}

int RunProgram(EngineFixture& f) { return f.Program(0, 2); }
int RunVerify(EngineFixture& f) { return f.Verify(0, 2); }
int RunErase(EngineFixture& f) { return f.Engine().Erase(); }
int RunBlankCheck(EngineFixture& f) { return f.Engine().BlankCheck(); }
int RunReadOfSocket0(EngineFixture& f) {
    int result = -1;
    f.ReadSocket(0, 0, 2, &result);
    return result;
}

std::vector<u8> PageWithByte(u32 column, u8 value) {
    std::vector<u8> page(kPageBytes, 0xFF);
    page[column] = value;
    return page;
}

const ReportCase kCases[] = {
    {"ProgramStatusFail", kNone, false, [](EngineFixture& f) { f.Device(1).FailProgramOn(1); }, RunProgram,
     OP_PASS, AT::PROGRAM, 0x02, 1u << 12 | 0, 0xC0},
    {"ProgramStaysBusy", kNone, false, [](EngineFixture& f) { f.Device(2).SetHang(sim::NandDevice::kHangProgram); },
     RunProgram, OP_PASS, AT::PROGRAM, 0x04, 0u << 12 | 0, 0xC0},
    {"EraseStatusFail", kNone, false, [](EngineFixture& f) { f.Device(3).FailEraseOn(1); }, RunErase, OP_PASS,
     AT::ERASE, 0x08, 1u << 12, 0xC0},
    {"EraseStaysBusy", kNone, false, [](EngineFixture& f) { f.Device(0).SetHang(sim::NandDevice::kHangErase); },
     RunErase, OP_PASS, AT::ERASE, 0x01, 0u << 12, 0xC0},
    {"BlankWord", kSkip, false,
     [](EngineFixture& f) { f.Device(1).PageLoad(1 * kPages + 3, PageWithByte(2100, 0xFE).data()); },
     RunBlankCheck, OP_PASS, AT::BLANKCHECK, 0x02, (1u << 12 | 3) + 2100, 0xFFFF},
    {"BlankReadStaysBusy", kSkip, false, [](EngineFixture& f) { f.Device(3).SetHang(sim::NandDevice::kHangRead); },
     RunBlankCheck, OP_PASS, AT::READ, 0x08, 0u << 12 | 0, 0},
    {"VerifySharedPage", kSkip, true, [](EngineFixture& f) { f.Device(2).AddReadFlip(1, 7, 3, 0x01); }, RunVerify,
     OP_PASS, AT::VERIFY, 0x04, 1u << 12 | 7, 0xFF},
    // Per-socket pages compare word by word: the word is in the address.
    {"VerifyPerSocketWord", SteeredScheme::kSteeredId, true,
     [](EngineFixture& f) { f.Device(3).AddReadFlip(0, 2, 1500, 0x40); }, RunVerify, OP_PASS, AT::VERIFY, 0x08,
     (0u << 12 | 2) + 1500, 0, true},
    {"VerifyReadStaysBusy", kSkip, true, [](EngineFixture& f) { f.Device(1).SetHang(sim::NandDevice::kHangRead); },
     RunVerify, OP_PASS, AT::READ, 0x02, 0u << 12 | 0, 0},
    {"ReadStaysBusy", kSkip, true, [](EngineFixture& f) { f.Device(0).SetHang(sim::NandDevice::kHangRead); },
     // The host still counts the sockets it holds out for the read as left.
     RunReadOfSocket0, OP_PASS, AT::READ, 0x01, 0u << 12 | 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace operationstest
