// The settings file of --settings: one NAME=VALUE a line. VALUE is a number
// (decimal or 0x-hex) or a text in double quotes. Every value is a text
// setting; one that reads as a number (quoted or not) is that numeric
// setting too. Blank lines are ignored; '#' outside quotes starts a comment.
// A name may be given once.
#pragma once

#include <map>
#include <string>

#include "Types.h"

namespace nandjob {

struct SettingsFileContent {
    std::map<std::string, u32> numbers;
    std::map<std::string, std::string> strings;
};

// Reads `path` into `content`. On failure answers false with a message that
// names the file and the line.
bool ReadSettingsFile(const std::string& path, SettingsFileContent& content, std::string& error);

// The same for text already in memory; `source` names it in messages.
bool ParseSettingsText(const std::string& text, const std::string& source, SettingsFileContent& content,
                       std::string& error);

}  // namespace nandjob
