#include "ScopedTempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>
#include <vector>

namespace testsupport {
namespace {

// Holds the running test's folder from its first use to the test's end.
class TestFolderOwner : public ::testing::EmptyTestEventListener {
public:
    std::unique_ptr<ScopedTempDir> folder;
    void OnTestEnd(const ::testing::TestInfo&) override { folder.reset(); }
};

TestFolderOwner& Owner() {
    // gtest owns and deletes the listener once appended.
    static TestFolderOwner* owner = [] {
        auto* listener = new TestFolderOwner;
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    return *owner;
}

}  // namespace

ScopedTempDir::ScopedTempDir(const std::string& prefix) {
    std::string pattern = ::testing::TempDir() + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // An exception fails the running test; an empty path would name the root.
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    m_path = name.data();
}

ScopedTempDir::~ScopedTempDir() {
    if (m_path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

const ScopedTempDir& TestTempDir() {
    TestFolderOwner& owner = Owner();
    if (!owner.folder) owner.folder = std::make_unique<ScopedTempDir>();
    return *owner.folder;
}

}  // namespace testsupport
