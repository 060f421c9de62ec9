#include "SchemeRules.h"

#include <fstream>
#include <sstream>

#include "JobOptions.h"
#include "SettingsFile.h"

namespace conformance {
namespace {

constexpr u32 kUnused = 0xFFFFFFFFu;
constexpr int kPartitionRows = 16;

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool ApplyRule(const std::string& rule, SchemeRules& rules, std::string& error) {
    std::istringstream words(rule);
    std::string key, value;
    words >> key >> value;
    if (key == "placement") {
        if (value == "one-to-one") rules.placement = Placement::OneToOne;
        else if (value == "skip") rules.placement = Placement::Skip;
        else if (value == "partitions") rules.placement = Placement::Partitions;
        else {
            error = "unknown placement \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (key == "max-bad") {
        if (nandjob::ParseSettingNumber(value, rules.maxBad)) return true;
        error = "max-bad needs a number";
        return false;
    }
    const std::map<std::string, bool SchemeRules::*> flags = {
        {"block0-must-be-good", &SchemeRules::block0MustBeGood},
        {"writes-over-bad-blocks", &SchemeRules::writesOverBadBlocks},
        {"erases-bad-blocks", &SchemeRules::erasesBadBlocks},
        {"zero-fills-bad-blocks", &SchemeRules::zeroFillsBadBlocks},
        {"builds-own-pages", &SchemeRules::buildsOwnPages},
        {"selects-partitions", &SchemeRules::selectsPartitions},
    };
    auto flag = flags.find(key);
    if (flag != flags.end()) {
        rules.*(flag->second) = true;
        return true;
    }
    error = "unknown rule \"" + key + "\"";
    return false;
}

// The partitions the settings give, as the multiple-partition schemes read
// them: row N is in use when its Start is not all ones.
bool ReadPartitions(SchemeRules& rules, std::string& error) {
    for (int row = 1; row <= kPartitionRows; ++row) {
        std::string prefix = "QMP Partition " + std::to_string(row) + " ";
        auto start = rules.settings.find(prefix + "Start");
        auto end = rules.settings.find(prefix + "End");
        auto length = rules.settings.find(prefix + "Length");
        if (start == rules.settings.end() || end == rules.settings.end() || length == rules.settings.end()) {
            error = "partition placement needs Start, End and Length of partition " + std::to_string(row);
            return false;
        }
        if (start->second == kUnused) continue;
        if (end->second < start->second || length->second > end->second - start->second + 1) {
            error = "partition " + std::to_string(row) + " is not a valid range for the harness";
            return false;
        }
        if (!rules.partitions.empty() && start->second <= rules.partitions.back().end) {
            error = "partitions must be ascending and apart";
            return false;
        }
        rules.partitions.push_back({start->second, end->second, length->second});
    }
    return true;
}

}  // namespace

bool LoadSchemeRules(const std::string& path, SchemeRules& rules, std::string& error) {
    rules = SchemeRules();
    rules.path = path;
    nandjob::SettingsFileContent content;
    if (!nandjob::ReadSettingsFile(path, content, error)) return false;
    rules.settings = content.numbers;
    rules.stringSettings = content.strings;

    std::ifstream file(path);
    std::string line;
    for (int lineNo = 1; std::getline(file, line); ++lineNo) {
        line = Trim(line);
        if (line.rfind("#@", 0) != 0) continue;
        std::string rule = Trim(line.substr(2));
        size_t comment = rule.find('#');
        if (comment != std::string::npos) rule = Trim(rule.substr(0, comment));
        if (!ApplyRule(rule, rules, error)) {
            error = path + ":" + std::to_string(lineNo) + ": " + error;
            return false;
        }
    }
    if (rules.placement == Placement::Partitions && !ReadPartitions(rules, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace conformance
