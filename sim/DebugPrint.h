// The operating system's debug print on the PC: every line the module traces
// is kept, in order, so tests can read it; it can also be echoed to stderr.
#pragma once

#include <string>
#include <vector>

namespace sim {

class DebugPrint {
public:
    // Everything printed since the last Clear, as one text.
    static std::string Text();
    // The same, split after each line feed (a last unterminated piece counts).
    static std::vector<std::string> Lines();
    static void Clear();
    static void Echo(bool toStderr);
};

}  // namespace sim
