// The EFS schemes 9, 56 and 43: the code partition from block 0, the file
// system moved to the device FS start, the blocks between, the per-socket
// refusals and the layouts refused at Initialize.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

constexpr u32 kNo = 0xFFFFFFFF;

using partitiontest::Blocks;

class QualcommEfs : public partitiontest::PartitionFixture {
protected:
    void SetEfs(u32 imageFS, u32 deviceFS, u32 codeSize) {
        Host().SetSetting("EFS: Image Start block", imageFS);
        Host().SetSetting("EFS: Device Start block", deviceFS);
        Host().SetSetting("EFS: Boot/Code Partition Size", codeSize);
    }
    // The worked example, on an image of 960 blocks: its file system is
    // logical blocks 950-959.
    void Example() {
        geometry.imgBlocks = 960;
        SetEfs(950, 1000, 900);
    }
};

TEST_F(QualcommEfs, DefaultsWriteOnlyTheCodePartition) {
    for (u32 id : {9u, 56u, 43u}) {
        SCOPED_TRACE(id);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, true);
        BuildInitialized(id);
        EXPECT_EQ(Host().BlocksFlagOff(1, 1024), Blocks(900, 1023));
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
        EXPECT_FALSE(PowerUp({{5}, {}, {}, {}}));
        EXPECT_EQ(Translate(4)[0], 4u);
        EXPECT_EQ(Translate(5)[0], 6u);
        EXPECT_EQ(Translate(899)[0], 900u);
        EXPECT_EQ(Translate(899)[1], 899u);
        DestroyScheme();
    }
}

TEST_F(QualcommEfs, WorkedExampleWithAndWithoutBadBlocks) {
    struct Case {
        const char* what;
        u32 id;
        u32 logical;
        u32 withBad;     // socket 0: bad blocks 3 and 1001
        u32 withoutBad;  // socket 1: none
    };
    const Case cases[] = {
        {"code block below the bad block", 9, 2, 2, 2},
        {"code block at the bad block", 9, 3, 4, 3},
        {"last code block", 9, 899, 900, 899},
        {"middle block: not written", 9, 920, kNo, kNo},
        {"file system start", 9, 950, 1000, 1000},
        {"file system past bad 1001", 9, 951, 1002, 1001},
        {"last file system block", 9, 959, 1010, 1009},
        {"6280: the same file system", 56, 951, 1002, 1001},
        {"6280: middle not written", 56, 949, kNo, kNo},
        {"skip: code block at the bad block", 43, 3, 4, 3},
        {"skip: middle after the code partition", 43, 900, 901, 900},
        {"skip: last middle block", 43, 949, 950, 949},
        {"skip: file system start", 43, 950, 1000, 1000},
        {"skip: file system past bad 1001", 43, 959, 1010, 1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Example();
        BuildInitialized(c.id);
        EXPECT_EQ(Host().BlocksFlagOff(1, 960), Blocks(900, 950));
        EXPECT_FALSE(PowerUp({{3, 1001}, {}, {}, {}}));
        EXPECT_TRUE(Host().SocketFailReports().empty());
        const auto physical = Translate(c.logical);
        EXPECT_EQ(physical[0], c.withBad);
        EXPECT_EQ(physical[1], c.withoutBad);
        DestroyScheme();
    }
}

TEST_F(QualcommEfs, AnImageFSStartBelowTheCodeSizeStartsTheFileSystemAfterTheCode) {
    geometry.imgBlocks = 920;
    SetEfs(800, 1000, 900);
    BuildInitialized(9);
    EXPECT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(899)[0], 899u);
    EXPECT_EQ(Translate(900)[0], 1000u);
    EXPECT_EQ(Translate(919)[0], 1019u);
}

TEST_F(QualcommEfs, SkipVariantTakesMiddleBlocksAtTheFSStartOutOfTheErase) {
    // Ten bad blocks below the code's end push middle blocks 940-949 of
    // socket 4 onto the FS start.
    geometry.imgBlocks = 960;
    SetEfs(950, 950, 900);
    BuildInitialized(43);
    Host().SetAllBlockFlags(0, true);
    EXPECT_FALSE(PowerUp({Blocks(1, 11), {}, {}, {}}));
    EXPECT_EQ(Translate(939)[0], 949u);
    EXPECT_EQ(Host().BlocksFlagOff(0, 960), Blocks(940, 950));
    EXPECT_EQ(Translate(945)[0], kNo);  // the last middle block is unmapped as well
    EXPECT_EQ(Translate(945)[1], 945u);
    EXPECT_EQ(Translate(950)[0], 950u);
}

TEST_F(QualcommEfs, SocketsRefusedByEachScheme) {
    struct Case {
        const char* what;
        u32 id;
        u32 imageFS, deviceFS, code;
        std::vector<u32> bad;  // on socket index 0 (socket 4)
        const char* line;      // null: passes
    };
    const std::vector<u32> eleven = Blocks(1, 12);
    const Case cases[] = {
        {"FS start bad", 9, 1023, 1023, 900, {1023}, "Device FS Start block is bad on DUT 4."},
        {"6280 does not test the FS start", 56, 1023, 1023, 900, {1023}, nullptr},
        {"skip does not test the FS start", 43, 1023, 1023, 900, {1023}, nullptr},
        {"padding exceeded", 9, 1010, 1010, 1000, eleven,
         "There are too many bad blocks before the FS start on the device need:10 blocks of padding on DUT4 \n"},
        {"padding exactly used", 9, 1010, 1010, 1000, Blocks(1, 11), nullptr},
        {"6280: list longer than the padding", 56, 1010, 1010, 1000, eleven,
         "Reserved block array too small, need:11 blocks on DUT4 \n"},
        {"skip: padding exceeded", 43, 1010, 1010, 1000, eleven,
         "There are too many bad blocks before the FS start on the device need:10 blocks of padding on DUT4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetEfs(c.imageFS, c.deviceFS, c.code);
        BuildInitialized(c.id);
        PowerUpExpectingSocket0(c.bad, c.line);
        DestroyScheme();
    }
}

TEST_F(QualcommEfs, ASocketWhoseBadBlocksPushTheFileSystemPastTheEndFails) {
    // Ten file system blocks exactly fill 1014-1023; one bad block there
    // would put the last one at block 1024.
    for (u32 id : {9u, 56u, 43u}) {
        SCOPED_TRACE(id);
        Host().ResetSockets();
        geometry.imgBlocks = 960;
        SetEfs(950, 1014, 900);
        BuildInitialized(id);
        Host().ClearEventLog();
        EXPECT_FALSE(PowerUp({{}, {1020}, {}, {}}));
        EXPECT_EQ(EventLogLines("The file system does not fit past the bad blocks on DUT3 \n"), 1);
        EXPECT_EQ(Host().FailedMask(), 0x2);
        EXPECT_EQ(Translate(959)[0], 1023u);
        DestroyScheme();
    }
}

// Whether the file system runs past the device end is judged on the blocks
// this job programs: an image that ends before them is served, whatever a
// larger one would need.
TEST_F(QualcommEfs, AFileSystemPastTheDeviceEndMattersOnlyWhereTheJobProgramsIt) {
    struct Case {
        const char* what;
        u32 imageFS, deviceFS;
        u32 lastSelected;  // the host selects blocks 0 .. lastSelected
        u32 logical, device;  // a translation on the socket without bad blocks
    };
    const Case cases[] = {
        {"the worked example, an image of 8 blocks", 950, 1000, 7, 7, 7},
        {"the worked example, an image up to block 959", 950, 1000, 959, 959, 1009},
        {"the worked example, an image up to the last FS block that fits", 950, 1000, 973, 973, 1023},
    };
    for (u32 id : {9u, 56u, 43u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + ": " + c.what);
            Host().ResetSockets();
            Host().SetAllBlockFlags(1, false);
            for (u32 b = 0; b <= c.lastSelected; ++b) Host().SetBlockFlag(1, b, 1);
            SetEfs(c.imageFS, c.deviceFS, 900);
            BuildInitialized(id);
            Host().ClearEventLog();
            EXPECT_FALSE(PowerUp({{}, {5}, {}, {}}));
            EXPECT_EQ(Host().FailedMask(), 0x0) << EventLogJoined();
            EXPECT_EQ(Translate(c.logical)[0], c.device);
            DestroyScheme();
        }
    }
    // One block more and the last one lies past the end on every socket.
    Host().SetAllBlockFlags(1, false);
    for (u32 b = 0; b <= 974; ++b) Host().SetBlockFlag(1, b, 1);
    SetEfs(950, 1000, 900);
    const sim::HostException e = Refused(9);
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "The file system does not fit between the Device FS start and the device end.");
}

TEST_F(QualcommEfs, RefusedLayouts) {
    struct Case {
        const char* what;
        u32 images;
        u32 imageFS, deviceFS, code;
        u32 error;
        const char* message;
    };
    const Case cases[] = {
        {"image FS start beyond the device FS start", 1024, 1001, 1000, 900, 553,
         "Device FS start is less than the Image FS start."},
        {"code partition beyond the device FS start", 1024, 1000, 1000, 1001, 553,
         "Boot/Code Partition Size exceeds the Device FS start."},
        {"device FS start beyond the device", 1024, 1023, 1100, 900, 553, "Device FS start exceeds device size."},
        {"the worked example on a whole-device image", 1024, 950, 1000, 900, 552,
         "The file system does not fit between the Device FS start and the device end."},
    };
    for (u32 id : {9u, 43u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + ": " + c.what);
            geometry.imgBlocks = c.images;
            SetEfs(c.imageFS, c.deviceFS, c.code);
            const sim::HostException e = Refused(id);
            EXPECT_EQ(e.code, c.error);
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.file, id == 9 ? "..\\BBMgr_QualcommEFS" : "..\\BBMgr_QualcommSkipEFS");
        }
    }
}

}  // namespace
