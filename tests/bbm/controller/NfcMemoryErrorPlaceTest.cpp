// Where the table schemes report a host buffer they cannot get: the error
// names a file and a line of that file that raises it, with the scheme's own
// message, for every allocation the set-up makes.
#include <gtest/gtest.h>

#include <string>

#include "SchemeFixture.h"
#include "SourceLines.h"

namespace {

class NfcMemoryErrorPlace : public bbmtest::SchemeFixture {
protected:
    void SetUp() override { SetPartitions({{0, 99, 90}, {100, 899, 700}, {900, 1023, 2}}); }
};

TEST_F(NfcMemoryErrorPlace, EachRefusedAllocationNamesARaisingLine) {
    const struct {
        u32 id;
        const char* message;
    } schemes[] = {
        {220, "Malloc is not successful."},  {234, "Malloc is not successful."},
        {252, "Malloc is not successful."},  {173, "Malloc is not successful."},
        {184, "Not Enough Available memory."}, {160, "No Enough memory allocated\n"},
    };
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.id);
        int ownRefusals = 0;
        for (u32 n = 1; n < 40; ++n) {
            BadBlockMgr* built = Build(scheme.id);
            Host().SetMemAllocFailAt(n);
            bool raised = false;
            sim::HostException e(0, 0, "", "");
            try {
                built->Initialize();
            } catch (const sim::HostException& caught) {
                raised = true;
                e = caught;
            }
            Host().SetMemAllocFailAt(0);
            DestroyScheme();
            if (!raised) break;
            if (e.message != scheme.message) continue;
            ++ownRefusals;
            ASSERT_EQ(e.file.rfind("..\\", 0), 0u) << e.file;
            const std::string source = "bbm/controller/" + e.file.substr(3) + ".cpp";
            const std::string text = platform_test::LineText(source, e.line);
            EXPECT_TRUE(text.find("Allocate") != std::string::npos || text.find("ErrorRaise") != std::string::npos)
                << source << ":" << e.line << " " << text;
        }
        EXPECT_GT(ownRefusals, 0);
    }
}

}  // namespace
