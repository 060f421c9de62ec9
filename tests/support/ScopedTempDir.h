// A folder of the test's own in the temp directory, removed with everything
// in it when its owner goes: at the end of a scope, or for TestTempDir() at
// the end of the running test, passed or failed. Tests that write files put
// them here, so that a run leaves nothing behind.
#pragma once

#include <string>

namespace testsupport {

class ScopedTempDir {
public:
    // Makes a fresh folder `prefix`-XXXXXX in the temp directory (TMPDIR,
    // else /tmp); throws when it cannot, which fails the running test.
    explicit ScopedTempDir(const std::string& prefix = "nandmod-test");
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of `name` inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }

private:
    std::string m_path;
};

// The running test's own folder: made at the first call in a test and
// removed when that test ends, whatever its result.
const ScopedTempDir& TestTempDir();

}  // namespace testsupport
