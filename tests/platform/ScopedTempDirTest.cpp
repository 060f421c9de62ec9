// The tests' scoped temp folder: made fresh, removed with what it holds at
// the end of its scope, and for TestTempDir() at the end of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScopedTempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(ScopedTempDir, RemovesItsFolderAndWhatItHoldsAtTheEndOfItsScope) {
    std::string path;
    {
        testsupport::ScopedTempDir folder("scoped-check");
        path = folder.Path();
        ASSERT_TRUE(fs::is_directory(path));
        fs::create_directories(folder.File("a/b"));
        std::ofstream(folder.File("a/b/file")) << "bytes";
        testsupport::ScopedTempDir other("scoped-check");
        EXPECT_NE(other.Path(), path);  // each owner its own folder
    }
    EXPECT_FALSE(fs::exists(path));
}

// The running test's folder, kept for the next test to look at.
std::string g_lastTestFolder;

TEST(ScopedTempDir, TestFolderIsOneForTheWholeTest) {
    const std::string& path = testsupport::TestTempDir().Path();
    EXPECT_EQ(testsupport::TestTempDir().Path(), path);
    std::ofstream(testsupport::TestTempDir().File("left-behind")) << "bytes";
    EXPECT_TRUE(fs::exists(testsupport::TestTempDir().File("left-behind")));
    g_lastTestFolder = path;
}

// Runs after the test above (gtest keeps a file's order): its folder is gone.
TEST(ScopedTempDir, TestFolderIsRemovedWhenItsTestEnds) {
    ASSERT_FALSE(g_lastTestFolder.empty());
    EXPECT_FALSE(fs::exists(g_lastTestFolder));
    EXPECT_NE(testsupport::TestTempDir().Path(), g_lastTestFolder);
}

}  // namespace
