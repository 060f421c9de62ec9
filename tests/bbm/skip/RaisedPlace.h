// Checks that an error names a real place: its file ("..\" and a name) is a
// source file of the skip folder, and its line is one where that file raises
// the error or hands its own place to a shared helper or host service.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HostStub.h"
#include "SourceLines.h"

namespace skiptest {

inline void ExpectRaisedAtItsOwnLine(const sim::HostException& e) {
    const std::string prefix = "..\\";
    ASSERT_EQ(e.file.compare(0, prefix.size(), prefix), 0) << e.file;
    const std::string source = "bbm/skip/" + e.file.substr(prefix.size()) + ".cpp";
    const std::string line = platform_test::LineText(source, int(e.line));
    EXPECT_TRUE(line.find("BB_HERE") != std::string::npos || line.find("ErrorRaise") != std::string::npos ||
                line.find("__LINE__, kFile") != std::string::npos)
        << source << ":" << e.line << " is \"" << line << "\"";
}

}  // namespace skiptest
