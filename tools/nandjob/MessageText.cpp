/*
 * Turns user text into something a one-line message can show, by escaping bytes, cutting long
 * text, or both. Shown does both, ShownPath only cuts, and ShownMessage applies Shown to long
 * arguments inside a finished message.
 */
#include "MessageText.h"

#include <cstdio>

namespace nandjob {

std::string Printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        // The backslash is escaped as well, as \x5C, so a typed "\x41" cannot be mistaken for an
        // escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += char(c);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
        shown += escaped;
    }
    return shown;
}

namespace {

std::string LengthOf(const std::string& text) { return "... (" + std::to_string(text.size()) + " characters)"; }

}  // namespace

std::string Shown(const std::string& text) {
    if (text.size() <= kShownCharacters) return Printable(text);
    // Cutting before escaping keeps an escape from being split; 200 bytes can therefore show as up
    // to 800 characters.
    return Printable(text.substr(0, kShownCharacters)) + LengthOf(text);
}

std::string ShownPath(const std::string& path) {
    if (path.size() <= kShownCharacters) return path;
    return path.substr(0, kShownCharacters) + LengthOf(path);
}

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is not itself searched.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string ShownMessage(std::string message, const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg.size() > kShownCharacters) ReplaceAll(message, arg, Shown(arg));
    return message;
}

}  // namespace nandjob
