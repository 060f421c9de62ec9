#include "SettingsFile.h"

#include <sstream>

#include "BoundedRead.h"
#include "JobOptions.h"

namespace nandjob {
namespace {

// Far more than any job's settings; a larger file is not a settings file.
constexpr u64 kMaxSettingsFileBytes = 1 << 20;

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The line without its comment: '#' inside double quotes is kept.
std::string StripComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

}  // namespace

bool ParseSettingsText(const std::string& text, const std::string& source, SettingsFileContent& content,
                       std::string& error) {
    std::istringstream in(text);
    std::string raw;
    // The line that gave each name: a name given twice is refused, not
    // silently taken from its last line.
    std::map<std::string, int> givenOn;
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        std::string line = Trim(StripComment(raw));
        if (line.empty()) continue;
        auto where = [&] { return ShownPath(source) + ":" + std::to_string(lineNo) + ": "; };
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where() + "expected NAME=VALUE";
            return false;
        }
        std::string name = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (name.empty()) {
            error = where() + "empty setting name";
            return false;
        }
        const auto given = givenOn.emplace(name, lineNo);
        if (!given.second) {
            error = where() + "setting \"" + Shown(name) + "\" is given twice (first on line " +
                    std::to_string(given.first->second) + ")";
            return false;
        }
        const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
        if (quoted) value = value.substr(1, value.size() - 2);
        u32 number = 0;
        const NumberParse parsed = ParseNumber(value, number);
        if (!quoted && parsed != NumberParse::Ok) {
            error = where() + "value of \"" + Shown(name) + "\" " + NumberProblem(parsed) +
                    " and not a quoted text";
            return false;
        }
        // A value that reads as a number answers as that number and as its text.
        if (parsed == NumberParse::Ok)
            content.numbers[name] = number;
        else
            content.numbers.erase(name);
        content.strings[name] = value;
    }
    return true;
}

bool ReadSettingsFile(const std::string& path, SettingsFileContent& content, std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, kMaxSettingsFileBytes, text, "settings file", error)) return false;
    return ParseSettingsText(text, path, content, error);
}

}  // namespace nandjob
