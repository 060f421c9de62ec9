// The host buffers of the partition schemes and of the WSP training scheme:
// a null answer from the host's allocator, whichever buffer it hits, ends
// Initialize with the scheme's own error at a line of the scheme's own file
// that hands its place to the allocation.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionFixture.h"
#include "SourceLines.h"

namespace {

typedef std::vector<std::pair<std::string, u32>> Settings;

struct Case {
    u32 id;
    const char* source;  // the scheme's file in the tree
    const char* file;    // the error file it reports
    bool qmpRows;        // "QMP Partition 1-16" rows: blocks 0-3 and 4-9, 2 data blocks each
    Settings settings;
};

void SetQmpRows(sim::HostStub& host) {
    for (int j = 1; j <= 16; ++j) {
        const std::string row = "QMP Partition " + std::to_string(j) + " ";
        const bool used = j <= 2;
        host.SetSetting(row + "Start", used ? u32(j == 1 ? 0 : 4) : 0xFFFFFFFFu);
        host.SetSetting(row + "End", used ? u32(j == 1 ? 3 : 9) : 0xFFFFFFFFu);
        host.SetSetting(row + "Length", used ? 2u : 0xFFFFFFFFu);
    }
}

const Settings kMbbs = {{"MBBS BCH4: Blocks Group for U-Boot", 2},
                        {"ALG_MBBS: Partition 0 Start", 0},
                        {"ALG_MBBS: Partition 0 Length", 2},
                        {"ALG_MBBS: Partition 0 Size", 4}};

}  // namespace

class HostBufferPlaces : public partitiontest::PartitionFixture {};

TEST_F(HostBufferPlaces, ANullAnswerNamesTheSchemesOwnLine) {
    const Case cases[] = {
        {86, "bbm/partition/BBMgr_BH200_Broadcom.cpp", "..\\BBMgr_BH200_Broadcom", true, {}},
        {261, "bbm/partition/BBMgr_Skip_ECC_BL.cpp", "..\\BBMgr_Skip_ECC_BL", true, {}},
        {156, "bbm/partition/BBMgr_MixedStyleMPF.cpp", "..\\BBMgr_MixedStyleMPF", true, {}},
        {129, "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.cpp", "..\\BBMgr_NFC_ECC_Multiple_Partition", true, {}},
        {243, "bbm/partition/BBMgr_MBBS_MPF.cpp", "..\\BBMgr_MBBS_MPF", false, kMbbs},
        {249, "bbm/partition/BBMgr_MBBS_MPF_BCH4.cpp", "..\\BBMgr_MBBS_MPF_BCH4", false, kMbbs},
        {115, "bbm/partition/BBMgr_QualcommMPF_21.cpp", "..\\BBMgr_QualcommMPF_21", false,
         {{"QMP Max Partitions", 1}, {"QMP Data Offset", 0}, {"QMP Partition 0 Start", 0},
          {"QMP Partition 0 End", 9}, {"QMP Partition 0 Length", 4}}},
        {9, "bbm/partition/BBMgr_QualcommEFS.cpp", "..\\BBMgr_QualcommEFS", false, {}},
        {148, "bbm/mediatek/BBMgr_MTK_WSP.cpp", "..\\BBMgr_MTK_WSP", false,
         {{"Bad Block Table Size", 40}, {"Bit Mask Table Size", 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.qmpRows) SetQmpRows(Host());
        for (const auto& setting : c.settings) Host().SetSetting(setting.first, setting.second);
        int schemeRefusals = 0;
        // Every allocation of Initialize in turn (a mark table taken without
        // a check just leaves the scheme without one).
        for (u32 n = 1; n < 40; ++n) {
            // Some schemes take their buffers while they are built.
            Host().SetMemAllocFailAt(n);
            try {
                Build(c.id)->Initialize();
            } catch (const sim::HostException& e) {
                const bool ownAllocation = e.message.find("memory") != std::string::npos ||
                                           e.message.rfind("assert failed: m_", 0) == 0;
                if (!ownAllocation) {
                    ADD_FAILURE() << "refused for another reason: " << e.message;
                } else if (e.file == c.file) {
                    ++schemeRefusals;
                    EXPECT_EQ(e.code, e.message.rfind("assert failed", 0) == 0 ? 32u : 553u) << e.message;
                    const std::string line = platform_test::LineText(c.source, int(e.line));
                    EXPECT_NE(line.find("BB_HERE"), std::string::npos) << c.source << ":" << e.line << " " << line;
                }
            }
            Host().SetMemAllocFailAt(0);
            if (Scheme()) DestroyScheme();
        }
        EXPECT_GT(schemeRefusals, 0);
    }
}
