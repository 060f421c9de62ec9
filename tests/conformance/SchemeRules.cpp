/*
 * Reads a scheme's fixture file into a SchemeRules: its plain settings through the settings
 * reader, and its rules from lines that start with "#@". LoadSchemeRules goes over the file twice,
 * once for each, and hands every rule to ApplyRule, which picks a reader by the first word. The
 * readers share a contract: take the remaining words from the stream, store what they hold, or set
 * the error and return false. Checks that need the whole rule set, such as those on partitions and
 * the image, run after the last line.
 */
#include "SchemeRules.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "JobOptions.h"
#include "Layout.h"
#include "SettingsFile.h"

namespace conformance {
namespace {

// With a row number and a field this makes a setting name such as "QMP Partition 3 Start"; the
// trailing blank belongs to the name.
constexpr const char* kPartitionPrefix = "QMP Partition ";
constexpr int kPartitionRows = 16;
constexpr u32 kSpareBytes = 64;

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone has no first character to keep, and must leave here before the length
    // is worked out.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Number(const std::string& text, u32& value) { return nandjob::ParseSettingNumber(text, value); }

// "A" or "A-B", inclusive.
bool Span(const std::string& text, u32& first, u32& last) {
    // "5" gives 5 to 5 and "3-7" gives 3 to 7, while "7-3" is refused. Callers rely on first <=
    // last, so for an upper limit they check last alone. The outputs may have been written even
    // when the result is false.
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        bool ok = Number(text, first);
        last = first;
        return ok;
    }
    return Number(text.substr(0, dash), first) && Number(text.substr(dash + 1), last) && first <= last;
}

// B[-B2]:P[-P2] ...
bool ReadOwnPages(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string word;
    bool any = false;
    while (words >> word) {
        // "2-3:0-1" covers pages 0 and 1 of blocks 2 and 3. Ranges are added to those of earlier
        // own-pages lines.
        size_t colon = word.find(':');
        PageRange range{};
        if (colon == std::string::npos || !Span(word.substr(0, colon), range.firstBlock, range.lastBlock) ||
            !Span(word.substr(colon + 1), range.firstPage, range.lastPage)) {
            error = "own-pages takes B[-B2]:P[-P2] items, not \"" + word + "\"";
            return false;
        }
        // Items before a bad one are already stored when the reader fails; the load fails with it,
        // so the rules are not for use then.
        rules.ownPages.push_back(range);
        any = true;
    }
    if (!any) error = "own-pages needs at least one B[-B2]:P[-P2] item";
    return any;
}

// B[-B2] ...
bool ReadNotWritten(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string word;
    bool any = false;
    while (words >> word) {
        SchemeRules::BlockSpan span{};
        if (!Span(word, span.first, span.last) || span.last >= kDeviceBlocks) {
            error = "not-written takes image blocks B[-B2] below " + std::to_string(kDeviceBlocks) + ", not \"" +
                    word + "\"";
            return false;
        }
        rules.notWritten.push_back(span);
        any = true;
    }
    if (!any) error = "not-written needs at least one image block B[-B2]";
    return any;
}

bool ReadOneNumber(std::istream& words, u32& value, const char* rule, std::string& error) {
    std::string text, extra;
    // Reading a further word has to fail, so "5 6" is refused rather than taken as 5.
    if ((words >> text) && !(words >> extra) && Number(text, value)) return true;
    error = std::string(rule) + " needs one number";
    return false;
}

// image-bytes B:P OFFSET HEX
bool ReadImagePatch(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string where, offset, hex, extra;
    ImagePatch patch{};
    size_t colon = std::string::npos;
    // The order of the tests matters: colon is set inside the condition, and the text is split
    // only once a colon is known to be there. Hex text needs an even length because two digits
    // make one byte.
    bool ok = (words >> where >> offset >> hex) && !(words >> extra) && hex.size() % 2 == 0 &&
              (colon = where.find(':')) != std::string::npos && Number(where.substr(0, colon), patch.block) &&
              Number(where.substr(colon + 1), patch.page) && Number(offset, patch.offset);
    for (size_t i = 0; ok && i < hex.size(); i += 2) {
        u32 byte = 0;
        // Each pair of digits is parsed by itself with a 0x prefix, so "A50F" becomes the bytes
        // 0xA5 and 0x0F. A pair that does not parse ends the loop, and the patch is then thrown
        // away whole.
        ok = Number("0x" + hex.substr(i, 2), byte);
        patch.bytes.push_back(u8(byte));
    }
    if (!ok) {
        error = "image-bytes needs B:P OFFSET HEXBYTES";
        return false;
    }
    rules.imagePatches.push_back(patch);
    return true;
}

// image-erased B[-B2] ...
bool ReadErasedImageRanges(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string word;
    // A second image-erased line replaces the first, unlike own-pages or not-written lines, which
    // add up.
    rules.erasedImageBlocks.clear();
    while (words >> word) {
        u32 first = 0, last = 0;
        if (!Span(word, first, last) || last >= kDeviceBlocks) {
            error = "image-erased takes blocks B or B-B2 below " + std::to_string(kDeviceBlocks) + ", not \"" + word +
                    "\"";
            return false;
        }
        rules.erasedImageBlocks.push_back({first, last});
    }
    if (rules.erasedImageBlocks.empty()) error = "image-erased needs at least one block";
    return !rules.erasedImageBlocks.empty();
}

// Numbers (or inclusive spans A-B of them) below `limit`, at least one.
bool ReadNumberList(std::istream& words, std::vector<u32>& values, u32 limit, const char* rule, std::string& error) {
    std::string text;
    // The list is replaced, not extended, so the last line of a rule counts.
    values.clear();
    u32 first = 0, last = 0;
    while (words >> text) {
        if (!Span(text, first, last) || last >= limit) {
            error = std::string(rule) + " takes numbers or spans A-B below " + std::to_string(limit) + ", not \"" +
                    text + "\"";
            return false;
        }
        // Spans are stored as single numbers: "2-4 7" gives 2, 3, 4 and 7. As last is below the
        // limit, the counter can pass it without wrapping round.
        for (u32 value = first; value <= last; ++value) values.push_back(value);
    }
    if (values.empty()) error = std::string(rule) + " needs at least one number";
    return !values.empty();
}

bool ReadTwoNumbers(std::istream& words, u32& first, u32& second, const char* rule, std::string& error) {
    std::string a, b, extra;
    // The first output may already be changed when the second number fails, so callers use the
    // values only after true.
    if ((words >> a >> b) && !(words >> extra) && Number(a, first) && Number(b, second)) return true;
    error = std::string(rule) + " needs two numbers";
    return false;
}

// partition-settings PREFIX FIRST
bool ReadPartitionSettings(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string prefix, first, extra;
    // Exactly two words are taken, and the row number is written straight into the rules before
    // its range is checked.
    if (!(words >> prefix >> first) || (words >> extra) || !Number(first, rules.partitionFirstRow) ||
        rules.partitionFirstRow > 1) {
        error = "partition-settings needs a PREFIX and the first row's number, 0 or 1";
        return false;
    }
    // Set only once the line has passed, this also keeps UsesPartitionRows from asking for the
    // default rows.
    rules.ownPartitionSettings = true;
    rules.partitionPrefix = prefix;
    return true;
}

// required-good-blocks FIRST LAST
bool ReadRequiredGoodBlocks(std::istream& words, SchemeRules& rules, std::string& error) {
    u32 first = 0, last = 0;
    if (!ReadTwoNumbers(words, first, last, "required-good-blocks", error)) return false;
    if (first > last || last >= kDeviceBlocks) {
        error = "required-good-blocks needs FIRST <= LAST < " + std::to_string(kDeviceBlocks);
        return false;
    }
    // Each line adds one more range to those already required.
    rules.requiredGoodBlocks.push_back({first, last});
    return true;
}

// mark-position BYTE: a spare byte other than the device's own (0).
bool ReadMarkPosition(std::istream& words, SchemeRules& rules, std::string& error) {
    if (!ReadOneNumber(words, rules.markPosition, "mark-position", error)) return false;
    if (rules.markPosition == 0 || rules.markPosition >= kSpareBytes) {
        error = "mark-position needs a spare byte 1 to " + std::to_string(kSpareBytes - 1);
        return false;
    }
    // This flag marks that markPosition was given and lies within 1 to 63.
    rules.readsMarksElsewhere = true;
    return true;
}

// erases-image-blocks N
bool ReadErasedImageBlocks(std::istream& words, SchemeRules& rules, std::string& error) {
    if (!ReadOneNumber(words, rules.erasesImageBlocksBelow, "erases-image-blocks", error)) return false;
    // The value is a count and not a block number, so kDeviceBlocks itself is allowed, where the
    // block rules stop one below it.
    if (rules.erasesImageBlocksBelow == 0 || rules.erasesImageBlocksBelow > kDeviceBlocks) {
        error = "erases-image-blocks needs 1 to " + std::to_string(kDeviceBlocks) + " image blocks";
        return false;
    }
    return true;
}

// fixed-block IMAGE DEVICE
bool ReadFixedBlock(std::istream& words, SchemeRules& rules, std::string& error) {
    u32 image = 0, device = 0;
    if (!ReadTwoNumbers(words, image, device, "fixed-block", error)) return false;
    if (image >= kDeviceBlocks || device >= kDeviceBlocks) {
        error = "fixed-block needs an image block and a device block below " + std::to_string(kDeviceBlocks);
        return false;
    }
    // A second line for the same image block replaces its device block.
    rules.fixedBlocks[image] = device;
    return true;
}

// top-blocks B ...
bool ReadTopBlocks(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string word;
    // Takes single blocks only, kept in the order given, and adds them to those of earlier
    // top-blocks lines.
    while (words >> word) {
        u32 block = 0;
        if (!Number(word, block) || block >= kDeviceBlocks) {
            error = "top-blocks takes image blocks below " + std::to_string(kDeviceBlocks) + ", not \"" + word + "\"";
            return false;
        }
        rules.topBlocks.push_back(block);
    }
    if (rules.topBlocks.empty()) error = "top-blocks needs at least one image block";
    return !rules.topBlocks.empty();
}

// "A-B,C-D,...": every span inside the device.
bool Spans(const std::string& text, std::vector<std::pair<u32, u32>>& spans) {
    std::istringstream list(text);
    std::string span;
    // "0-3,8" gives the pairs 0 to 3 and 8 to 8. Empty text gives no pair and so returns false,
    // which means that after true there is a first span to use.
    while (std::getline(list, span, ',')) {
        u32 first = 0, last = 0;
        if (!Span(span, first, last) || last >= kDeviceBlocks) return false;
        spans.push_back({first, last});
    }
    return !spans.empty();
}

// max-bad-in A-B[,C-D...] N [+E-F]
bool ReadBadInRangeLimit(std::istream& words, SchemeRules& rules, std::string& error) {
    std::string span, most, spare, extra;
    SchemeRules::BadInRangeLimit limit{};
    std::vector<std::pair<u32, u32>> spans;
    bool ok = (words >> span >> most) && Spans(span, spans) && Number(most, limit.most);
    // The spare part is optional, so a line that ends after N is complete. A word that was read
    // has at least one character, which lets spare[0] be looked at directly.
    if (ok && (words >> spare))
        ok = spare[0] == '+' && Span(spare.substr(1), limit.spareFirst, limit.spareLast) &&
             limit.spareLast < kDeviceBlocks && !(words >> extra);
    if (!ok) {
        error = "max-bad-in needs A-B N, with A <= B < " + std::to_string(kDeviceBlocks) +
                " (more spans after commas, then an optional +E-F)";
        return false;
    }
    // "0-3,8-9 2 +20-29" stores 0 and 3 as first and last, the pair 8 to 9 in alsoCounted, 2 as
    // most and 20 to 29 as the spare range.
    limit.first = spans[0].first;
    limit.last = spans[0].second;
    limit.alsoCounted.assign(spans.begin() + 1, spans.end());
    rules.badInRangeLimits.push_back(limit);
    return true;
}

// The first word picks the reader, and the stream is passed on standing just behind it. A key that
// nothing matches is an error, so a misspelt rule stops the load instead of being passed over.
bool ApplyRule(const std::string& rule, const std::string& fixtureDir, SchemeRules& rules, std::string& error) {
    std::istringstream words(rule);
    std::string key;
    words >> key;
    if (key == "placement") {
        std::string name;
        words >> name;
        // The name is looked up before anything else on the line is read, because the words after
        // it belong to the placement's own read function. A later placement line takes the place
        // of an earlier one.
        rules.placement = FindPlacement(name);
        if (rules.placement) return rules.placement->read(words, rules, error);
        error = "unknown placement \"" + name + "\"";
        return false;
    }
    if (key == "max-bad") return ReadOneNumber(words, rules.maxBad, "max-bad", error);
    if (key == "own-pages") return ReadOwnPages(words, rules, error);
    if (key == "refuses-device") {
        rules.refusesDevice = true;
        return ReadOneNumber(words, rules.refusalCode, "refuses-device", error);
    }
    if (key == "image") {
        std::string file;
        words >> file;
        // A relative name is taken from the fixture's directory, not the working directory, so the
        // fixture loads the same from wherever the harness is started.
        rules.imageFile = std::filesystem::path(file).is_absolute() ? file : fixtureDir + "/" + file;
        return true;
    }
    if (key == "image-blocks") return ReadOneNumber(words, rules.imageBlocks, "image-blocks", error);
    if (key == "image-bytes") return ReadImagePatch(words, rules, error);
    if (key == "image-erased") return ReadErasedImageRanges(words, rules, error);
    if (key == "partition-settings") return ReadPartitionSettings(words, rules, error);
    if (key == "bad-block-fails-socket")
        return ReadNumberList(words, rules.badBlocksFailingSocket, kDeviceBlocks, "bad-block-fails-socket", error);
    if (key == "required-good-blocks") return ReadRequiredGoodBlocks(words, rules, error);
    if (key == "mark-bytes") return ReadNumberList(words, rules.markBytes, kSpareBytes, "mark-bytes", error);
    if (key == "mark-position") return ReadMarkPosition(words, rules, error);
    if (key == "erases-image-blocks") return ReadErasedImageBlocks(words, rules, error);
    if (key == "fixed-block") return ReadFixedBlock(words, rules, error);
    if (key == "stream-error") return ReadOneNumber(words, rules.streamErrorCode, "stream-error", error);
    if (key == "top-blocks") return ReadTopBlocks(words, rules, error);
    if (key == "not-written") return ReadNotWritten(words, rules, error);
    if (key == "max-bad-in") return ReadBadInRangeLimit(words, rules, error);
    if (key == "selects-blocks")
        return ReadNumberList(words, rules.selectedBlocks, kDeviceBlocks, "selects-blocks", error);
    if (key == "pre-programs")
        return ReadNumberList(words, rules.preProgrammedBlocks, kDeviceBlocks, "pre-programs", error);
    if (key == "refusal-operation") return ReadOneNumber(words, rules.refusalOperation, "refusal-operation", error);
    // Rules without a value need only an entry here: the member pointer says which flag to set.
    // Words after such a key are not looked at.
    const std::map<std::string, bool SchemeRules::*> flags = {
        {"block0-must-be-good", &SchemeRules::block0MustBeGood},
        {"writes-over-bad-blocks", &SchemeRules::writesOverBadBlocks},
        {"erases-bad-blocks", &SchemeRules::erasesBadBlocks},
        {"zero-fills-bad-blocks", &SchemeRules::zeroFillsBadBlocks},
        {"builds-own-pages", &SchemeRules::buildsOwnPages},
        {"selects-partitions", &SchemeRules::selectsPartitions},
        {"sector-layout", &SchemeRules::sectorLayout},
    };
    auto flag = flags.find(key);
    if (flag != flags.end()) {
        rules.*(flag->second) = true;
        return true;
    }
    error = "unknown rule \"" + key + "\"";
    return false;
}

bool UsesPartitionRows(const SchemeRules& rules) {
    if (rules.ownPartitionSettings) return false;  // rows of other names, each fixture's own
    // The answer is yes for the partitions placement even when the fixture gives no row, as well
    // as for any setting whose name starts with the prefix.
    if (rules.placement == FindPlacement("partitions")) return true;
    for (const auto& setting : rules.settings)
        if (setting.first.rfind(kPartitionPrefix, 0) == 0) return true;
    return false;
}

// Every partition row the fixture leaves out is unused (all ones): the
// defaults file is read first, so the fixture's own rows win, for the
// harness as for `nandjob --settings DEFAULTS --settings FIXTURE`.
bool AddPartitionDefaults(SchemeRules& rules, std::string& error) {
    const std::string defaults = std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/defaults/unused-partitions.txt";
    for (int row = 1; row <= kPartitionRows; ++row) {
        const std::string prefix = kPartitionPrefix + std::to_string(row) + " ";
        int given = 0;
        // The sum is 0 for a row left out and 3 for a full one. With 1 or 2 the defaults would
        // fill the gaps and mix the fixture's numbers with unused ones, so that is refused before
        // the defaults are read.
        for (const char* field : {"Start", "End", "Length"}) given += int(rules.settings.count(prefix + field));
        if (given == 1 || given == 2) {
            error = "partition " + std::to_string(row) + " needs Start, End and Length, or none of them (unused)";
            return false;
        }
    }
    nandjob::SettingsFileContent content;
    if (!nandjob::ReadSettingsFile(defaults, content, error)) return false;
    // Inserting leaves a name that is already present alone, which is what lets the fixture's own
    // rows win although the defaults are added after them.
    for (const auto& setting : content.numbers) rules.settings.insert(setting);
    rules.defaultFiles.push_back(defaults);
    return true;
}

bool CheckImageRules(const SchemeRules& rules, std::string& error) {
    // An image file excludes both rules, whichever order the lines came in, which is why this is
    // checked at the end and not in the readers.
    if (!rules.imageFile.empty() && (rules.imageBlocks || !rules.imagePatches.empty())) {
        error = "an image file is used as it stands: image-blocks and image-bytes go with a generated image";
        return false;
    }
    if (rules.imageBlocks > kDeviceBlocks) {
        error = "image-blocks beyond the device";
        return false;
    }
    return true;
}

}  // namespace

bool SchemeRules::OwnPage(u32 block, u32 page) const {
    // Ranges may overlap; the first one that holds the page settles it.
    for (const PageRange& range : ownPages)
        if (range.Has(block, page)) return true;
    return false;
}

bool LoadSchemeRules(const std::string& path, SchemeRules& rules, std::string& error) {
    // Starts from fresh rules, so nothing from an earlier load into the same object is left. The
    // placement is set to skip before the lines are read, for fixtures that name none.
    rules = SchemeRules();
    rules.path = path;
    rules.placement = FindPlacement("skip");
    nandjob::SettingsFileContent content;
    if (!nandjob::ReadSettingsFile(path, content, error)) return false;
    rules.settings = content.numbers;
    rules.stringSettings = content.strings;

    const std::string fixtureDir = std::filesystem::path(path).parent_path().string();
    std::ifstream file(path);
    std::string line;
    // Every line is counted, including those that hold no rule, so the number in an error message
    // is the line's place in the file.
    for (int lineNo = 1; std::getline(file, line); ++lineNo) {
        line = Trim(line);
        if (line.rfind("#@", 0) != 0) continue;
        std::string rule = Trim(line.substr(2));
        // A later # starts a remark: "#@ max-bad 20 # note" leaves "max-bad 20". A rule's own
        // words therefore cannot contain that character.
        size_t comment = rule.find('#');
        if (comment != std::string::npos) rule = Trim(rule.substr(0, comment));
        if (!ApplyRule(rule, fixtureDir, rules, error)) {
            error = path + ":" + std::to_string(lineNo) + ": " + error;
            return false;
        }
    }
    // The defaults go in first, so that the placement's complete step sees the filled-in partition
    // rows. The chain stops at the first failure, and the error text is the one from that step.
    bool complete = (!UsesPartitionRows(rules) || AddPartitionDefaults(rules, error)) &&
                    rules.placement->complete(rules, error) && CheckImageRules(rules, error);
    if (!complete) error = path + ": " + error;
    return complete;
}

}  // namespace conformance
