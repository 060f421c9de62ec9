// Line numbers of source texts, read from the tree, so that error lines are
// checked against the source itself rather than against earlier output.
#pragma once

#include <fstream>
#include <string>

namespace platform_test {

// The 1-based number of the first line of `path` (relative to the source
// tree) that contains `text`; 0 when none does.
inline int LineOf(const std::string& path, const std::string& text) {
    std::ifstream file(std::string(NANDMOD_SOURCE_DIR) + "/" + path);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
        if (line.find(text) != std::string::npos) return number;
    return 0;
}

// The text of line `number` (1-based) of `path`; empty when there is none.
inline std::string LineText(const std::string& path, int number) {
    std::ifstream file(std::string(NANDMOD_SOURCE_DIR) + "/" + path);
    std::string line;
    for (int n = 1; std::getline(file, line); ++n)
        if (n == number) return line;
    return {};
}

}  // namespace platform_test
