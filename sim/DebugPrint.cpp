/*
 * Formats each dbgprintf call and appends the result to one shared text under a mutex; Text copies
 * that text out, and Lines splits such a copy, so it holds no lock while splitting.
 */
#include "DebugPrint.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "ose.h"

namespace sim {
namespace {
std::mutex guard;
std::string captured;
bool echo = false;
}  // namespace

std::string DebugPrint::Text() {
    std::lock_guard<std::mutex> lock(guard);
    return captured;
}

std::vector<std::string> DebugPrint::Lines() {
    std::string text = Text();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // No final line feed: for "ab\ncd" start is 3 and end becomes 4, so "cd" is kept and start
        // 5 ends the loop.
        if (end == std::string::npos) end = text.size() - 1;
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

void DebugPrint::Clear() {
    std::lock_guard<std::mutex> lock(guard);
    captured.clear();
}

void DebugPrint::Echo(bool toStderr) { echo = toStderr; }

}  // namespace sim

extern "C" int dbgprintf(const char* format, ...) {
    // Texts of any length are kept whole (the scheme listing prints pieces
    // of more than 1024 characters).
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up the first argument list, so the real formatting needs its own
    // copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    // vsnprintf also writes a terminator, hence one extra byte, which the resize below drops.
    std::string buffer(size_t(length) + 1, '\0');
    std::vsnprintf(&buffer[0], buffer.size(), format, again);
    va_end(again);
    buffer.resize(size_t(length));
    std::lock_guard<std::mutex> lock(sim::guard);
    sim::captured.append(buffer);
    if (sim::echo) std::fputs(buffer.c_str(), stderr);
    return length;
}
