// A fresh folder of its own below the test temp folder, removed with all it
// holds when the test leaves its scope, also after a failed assertion.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& label) {
        std::string pattern = ::testing::TempDir() + "nandjob-" + label + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) m_path = name.data();
        EXPECT_FALSE(m_path.empty()) << "cannot make a folder like " << pattern;
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
