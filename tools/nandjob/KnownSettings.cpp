/*
 * Decides whether a setting name is one the module reads and, if not, builds the usage error. The
 * constructor merges the names heard on the probe host with the operation-time names and derives a
 * shape from each. Knows compares shapes, while Closest searches the full names, so a suggestion
 * is a real name with its numbers.
 */
#include "KnownSettings.h"

#include <algorithm>
#include <cctype>

#include "JobOptions.h"

namespace nandjob {
namespace {

// The name with every run of digits as one '#': the shape of a numbered setting.
std::string Shape(const std::string& name) {
    // Digits next to each other share one '#': "QMP Partition 12 Start" and "QMP Partition 3
    // Start" both become "QMP Partition # Start".
    std::string shape;
    for (size_t i = 0; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            shape += name[i];
            continue;
        }
        if (shape.empty() || shape.back() != '#') shape += '#';
    }
    return shape;
}

std::string Folded(const std::string& text) {
    std::string folded(text);
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Levenshtein distance kept in a single row: after round i, row[j] is the cost of turning the
// first i characters of a into the first j of b. "flag" to "flags" gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is the diagonal of the next column and must be saved before it is
            // overwritten.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

const std::vector<std::string>& KnownSettings::OperationTimeNames() {
    static const std::vector<std::string> names = {
        "Fill bad block with zero",  // first program
        "Bad Block Flag Type",       // bad-block scan's special mark
        "Special BB flag",
        "Partition Table Format start size",  // partition pages of the reserved-block schemes, at power-up
    };
    return names;
}

KnownSettings::KnownSettings(const std::vector<std::string>& asked) {
    m_names.insert(asked.begin(), asked.end());
    m_names.insert(OperationTimeNames().begin(), OperationTimeNames().end());
    for (const std::string& name : m_names) m_shapes.insert(Shape(name));
}

// Case counts here, unlike in Closest, so a name in the wrong case is refused but gets the right
// spelling suggested.
bool KnownSettings::Knows(const std::string& name) const { return m_shapes.count(Shape(name)) != 0; }

// Up to 3 edits are accepted for short names and a third of the length for longer ones: a
// 24-character name allows 8. On a tie the first name in sorted order wins.
std::string KnownSettings::Closest(const std::string& name) const {
    std::string best;
    size_t bestDistance = size_t(-1);
    const std::string folded = Folded(name);
    for (const std::string& known : m_names) {
        const size_t distance = EditDistance(folded, Folded(known));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = known;
        }
    }
    // A name that far off is no near miss of any.
    return bestDistance <= std::max<size_t>(3, name.size() / 3) ? best : std::string();
}

std::string KnownSettings::CheckNames(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (Knows(name)) continue;
        std::string message = "unknown setting \"" + Shown(name) + "\"";
        const std::string closest = Closest(name);
        if (!closest.empty()) message += " (the closest known name is \"" + closest + "\")";
        return message;
    }
    return std::string();
}

}  // namespace nandjob
