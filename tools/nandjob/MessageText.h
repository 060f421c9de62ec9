// How nandjob shows the user's names, values and paths in its messages:
// every byte that is not printable ASCII as \xNN, so a byte-order mark, a
// NUL or a control character shows; and a text longer than a message line
// can hold cut, with its length given, never echoed whole.
#pragma once

#include <string>
#include <vector>

namespace nandjob {

// The most characters of one name, value or path a message shows.
constexpr size_t kShownCharacters = 200;

// `text` with every byte that is not printable ASCII written as \xNN.
std::string Printable(const std::string& text);

// Printable(text), cut after kShownCharacters bytes: "AB…Z... (5000 characters)".
std::string Shown(const std::string& text);

// A path as given (its bytes are the user's), cut the same way.
std::string ShownPath(const std::string& path);

// A message made by another library (the command-line parser), with each of
// `args` that is too long to show cut as Shown cuts it.
std::string ShownMessage(std::string message, const std::vector<std::string>& args);

}  // namespace nandjob
