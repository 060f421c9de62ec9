#include "SettingsFile.h"

#include <fstream>
#include <sstream>

#include "JobOptions.h"

namespace nandjob {
namespace {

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
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        std::string line = Trim(StripComment(raw));
        if (line.empty()) continue;
        auto where = [&] { return source + ":" + std::to_string(lineNo) + ": "; };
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
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            content.strings[name] = value.substr(1, value.size() - 2);
            continue;
        }
        u32 number = 0;
        if (!ParseSettingNumber(value, number)) {
            error = where() + "value of \"" + name + "\" is not a number (decimal or 0x-hex) or a quoted text";
            return false;
        }
        content.numbers[name] = number;
    }
    return true;
}

bool ReadSettingsFile(const std::string& path, SettingsFileContent& content, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read settings file " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseSettingsText(text.str(), path, content, error);
}

}  // namespace nandjob
