// What the partition scheme tests share: block ranges and the check that a
// layout is refused at Initialize before any block flag changes.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SchemeFixture.h"

namespace partitiontest {

// Blocks first .. last - 1.
inline std::vector<u32> Blocks(u32 first, u32 last) {
    std::vector<u32> blocks;
    for (u32 b = first; b < last; ++b) blocks.push_back(b);
    return blocks;
}

class PartitionFixture : public bbmtest::SchemeFixture {
protected:
    // Builds scheme `id`, expects its Initialize to raise before any block
    // flag changes, destroys it and answers the host's exception.
    sim::HostException Refused(u32 id) {
        BadBlockMgr* scheme = Build(id);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
        DestroyScheme();
        return e;
    }
    // Power-up with bad blocks on socket index 0 only; with `line`, socket
    // index 0 (and no other) is refused with that event-log line and one
    // scheme socket-fail report, else no socket is refused.
    void PowerUpExpectingSocket0(const std::vector<u32>& bad, const char* line) {
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({bad, {}, {}, {}}));
        const auto& reports = Host().SocketFailReports();
        if (!line) {
            EXPECT_EQ(reports.size(), before);
            return;
        }
        EXPECT_EQ(EventLogLines(line), 1);
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.back().op, AlgorithmTypes::READ);
        EXPECT_EQ(reports.back().mask, 0x1);
        EXPECT_EQ(reports.back().address, 0u);
        EXPECT_EQ(reports.back().detail, 1u);
    }
};

}  // namespace partitiontest
