/*
 * Turns the nandjob command line into a filled JobOptions, or into a help, version or usage-error
 * outcome. The work has two stages: CLI11 first collects every value as plain text in
 * RawArguments, then the Apply functions check and convert that text in a fixed order. Checks in
 * the second stage report a bad value by throwing UsageError through Fail, which ParseJobOptions
 * catches and turns into the outcome's message. Repeated settings, numbered options and job
 * strings are tolerated with a warning, while repeated sockets and block faults are errors.
 * Numbers go through ParseNumber, so they share one syntax and one range.
 */
#include "JobOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <sstream>

#include "DeviceGeometry.h"
#include "SettingsFile.h"

namespace nandjob {

// Also the table ParseOperation matches against, so a name changed here changes what the command
// line accepts.
const char* OperationName(Operation op) {
    switch (op) {
        case Operation::Erase: return "erase";
        case Operation::Blank: return "blank";
        case Operation::Program: return "program";
        case Operation::Verify: return "verify";
        case Operation::Read: return "read";
        case Operation::Id: return "id";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about an enumerator left out.
    return "?";
}

// Given operations keep their order and their repeats. The default order matters: the blocks are
// erased and checked blank before they are programmed, and verify needs the programmed data.
std::vector<Operation> JobOptions::OperationsToRun() const {
    if (!operations.empty()) return operations;
    return {Operation::Erase, Operation::Blank, Operation::Program, Operation::Verify};
}

// Leaves `value` untouched unless it returns Ok. Leading zeros do not mean octal: "010" is ten.
NumberParse ParseNumber(const std::string& text, u32& value) {
    // The prefix counts only when something follows it. A bare "0x" is therefore read as decimal
    // and fails at the 'x', and an empty text is caught by the length test below.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t first = hex ? 2 : 0;
    if (text.size() == first) return NumberParse::NotANumber;
    u64 parsed = 0;
    bool tooLarge = false;
    for (size_t i = first; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return NumberParse::NotANumber;
        // Every digit is still checked once the value is too large.
        if (!tooLarge) parsed = parsed * (hex ? 16 : 10) + u64(digit);
        // The limit is tested after every digit, so `parsed` is at most 0xFFFFFFFF before the next
        // multiplication and cannot overflow 64 bits. "4294967295" passes and "4294967296" is
        // OutOfRange, but "4294967296z" is NotANumber because the scan goes on to the bad
        // character.
        tooLarge = tooLarge || parsed > 0xFFFFFFFFull;
    }
    if (tooLarge) return NumberParse::OutOfRange;
    value = u32(parsed);
    return NumberParse::Ok;
}

bool ParseSettingNumber(const std::string& text, u32& value) { return ParseNumber(text, value) == NumberParse::Ok; }

// Worded to follow the quoted value in a message, as in: --job-type: "abc" is not a number
// (decimal or 0x-hex).
const char* NumberProblem(NumberParse outcome) {
    return outcome == NumberParse::OutOfRange ? "is out of range (0 to 0xFFFFFFFF)"
                                              : "is not a number (decimal or 0x-hex)";
}

void SetSettingValue(JobOptions& options, const std::string& name, const std::string& text) {
    u32 number = 0;
    // A text that is no number also removes the number stored under the name; otherwise an earlier
    // value would go on answering as a number beside the new text. "0x10" is stored as the number
    // 16 and the text "0x10", while "4294967296" is stored as text only.
    if (ParseNumber(text, number) == NumberParse::Ok)
        options.settings[name] = number;
    else
        options.settings.erase(name);
    options.stringSettings[name] = text;
}

namespace {

// A usage problem found while reading the values CLI11 collected.
struct UsageError {
    // Goes to the user unchanged as the outcome's message, so it has to name the option and the
    // value itself.
    std::string message;
};

// Being noreturn lets ParseOperation end in a call to it without a return value.
[[noreturn]] void Fail(const std::string& message) { throw UsageError{message}; }

// Keeps empty parts so that the callers' number checks reject them: "1,,2" gives three parts. An
// empty text gives no parts at all, which callers have to test for themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline yields nothing after a final separator, so the empty last part is added by hand.
    // "1,2," becomes "1", "2" and "", and the stray comma is reported instead of being dropped.
    if (!text.empty() && text.back() == separator) parts.push_back(std::string());
    return parts;
}

// `what` names the option at the start of the message. Returns only for a valid number; any other
// text ends the parse through Fail.
u32 Number(const std::string& text, const std::string& what) {
    u32 value = 0;
    NumberParse outcome = ParseNumber(text, value);
    if (outcome != NumberParse::Ok) Fail(what + ": \"" + Shown(text) + "\" " + NumberProblem(outcome));
    return value;
}

// A text that is no number and a number outside the range get the same message, since neither
// names a socket.
int HostSocket(const std::string& text, const std::string& what) {
    u32 socket = 0;
    if (!ParseSettingNumber(text, socket) || socket < 1 || socket > u32(kHostSockets))
        Fail(what + ": socket \"" + Shown(text) + "\" is not a host socket number 1 to 4");
    return int(socket);
}

// Blocks count from 0, so the highest one accepted is kDeviceBlocks - 1.
u32 DeviceBlock(const std::string& text, const std::string& what) {
    u32 block = Number(text, what);
    if (block >= kDeviceBlocks) Fail(what + ": block " + Shown(text) + " is beyond the device's " +
                                     std::to_string(kDeviceBlocks) + " blocks");
    return block;
}

// NAME=VALUE, split at the first '='.
std::pair<std::string, std::string> NameValue(const std::string& text, const std::string& what) {
    // Later '=' signs belong to the value: "A=B=C" gives "A" and "B=C". An empty name is refused,
    // but an empty value passes and is left to the caller to judge.
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) Fail(what + ": expected NAME=VALUE, got \"" + Shown(text) + "\"");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// S:REST, split at the first ':'.
std::pair<int, std::string> SocketAnd(const std::string& text, const std::string& what) {
    // Only the socket half is checked here; the rest may be empty or malformed, and each caller
    // parses it in its own way.
    size_t colon = text.find(':');
    if (colon == std::string::npos) Fail(what + ": expected SOCKET:VALUE, got \"" + Shown(text) + "\"");
    return {HostSocket(text.substr(0, colon), what), text.substr(colon + 1)};
}

// Values stay text, numbers included, so that ParseNumber and the messages here decide what is
// valid instead of CLI11's own conversions. CLI11 writes into these members by reference, so the
// object has to stay alive and in place until the parse is done.
struct RawArguments {
    std::vector<std::string> operations;
    std::string image;
    std::string scheme;
    std::vector<std::string> sets, setStrings, settingsFiles, options, jobStrings;
    std::string jobType;
    std::string sockets;
    // Owned by the CLI::App, so it may be used only while the app lives.
    CLI::Option* socketsOption = nullptr;
    std::vector<std::string> bad, failProgram, failErase, bitflips, stuckBusy, wrongId;
    std::string markBytes;
    std::string stopAfter;
    std::string fpga;
    std::string blocks;
    std::string devices;
    std::string out;
    bool verifyReadCount = false;
    bool quiet = false;
    bool version = false;
};

void AddRepeatable(CLI::App& app, const char* name, std::vector<std::string>& into, const char* help) {
    // One value per occurrence, with all occurrences kept. Without these limits a vector option
    // would go on taking the words behind it: in "--bad 1:5 erase", "erase" has to remain the
    // operation.
    app.add_option(name, into, help)->expected(1)->take_all()->allow_extra_args(false);
}

// Only declares names, help and targets; the value checks follow in the Apply functions. A default
// mentioned in a help text is set elsewhere, in JobOptions or ApplySettings, and has to be changed
// in both places.
void Declare(CLI::App& app, RawArguments& raw) {
    app.add_option("--image", raw.image, "image file: device pages of 2112 bytes (main, then spare)")
        ->type_name("FILE");
    app.add_option("--scheme", raw.scheme, "value of \"Bad block handling type\" (default 1)")->type_name("ID");
    AddRepeatable(app, "--set", raw.sets, "numeric setting NAME=VALUE (decimal or 0x-hex), repeatable");
    AddRepeatable(app, "--set-string", raw.setStrings, "text setting NAME=TEXT, repeatable");
    AddRepeatable(app, "--settings", raw.settingsFiles, "settings file, one NAME=VALUE a line, # comments");
    AddRepeatable(app, "--option", raw.options, "numbered job option N=V, repeatable");
    AddRepeatable(app, "--job-string", raw.jobStrings, "job string N=TEXT, repeatable");
    app.add_option("--job-type", raw.jobType, "job type (default 1, a program job)")->type_name("N");
    // The option is kept so that ApplySockets can tell a list that was given from one that was
    // not, which the text alone cannot show when it is empty.
    raw.socketsOption = app.add_option("--sockets", raw.sockets, "host sockets 1-4 that hold a device (default 1,2,3,4)")
        ->type_name("LIST");
    AddRepeatable(app, "--bad", raw.bad, "factory bad blocks S:B[,B...] on socket S");
    app.add_option("--mark-bytes", raw.markBytes,
                   "spare bytes 0-63 of pages 0 and 1 that carry the mark of every --bad block (default: byte 0 of "
                   "page 0)")
        ->type_name("LIST");
    AddRepeatable(app, "--fail-program", raw.failProgram, "program failure on block B of socket S (S:B)");
    AddRepeatable(app, "--fail-erase", raw.failErase, "erase failure on block B of socket S (S:B)");
    AddRepeatable(app, "--bitflips", raw.bitflips, "S:N flipped bits in every page read from socket S");
    AddRepeatable(app, "--stuck-busy", raw.stuckBusy, "socket S stays busy");
    AddRepeatable(app, "--wrong-id", raw.wrongId, "socket S answers a wrong ID");
    app.add_option("--stop-after", raw.stopAfter, "the host's stop request answers yes from its N-th check on")
        ->type_name("N");
    app.add_option("--fpga", raw.fpga, "FPGA generation: standard, fast or stream (default fast)")
        ->type_name("KIND");
    app.add_option("--blocks", raw.blocks, "the host's block selection A-B")->type_name("A-B");
    app.add_option("--devices", raw.devices, "start the devices from the socket-N.pages dumps in DIR")
        ->type_name("DIR");
    app.add_option("--out", raw.out, "write events.log, debug.log, report.json and the dumps to DIR")
        ->type_name("DIR");
    app.add_flag("--verify-read-count", raw.verifyReadCount,
                 "verify over the scheme's read block count (host operation 13)");
    app.add_flag("--quiet", raw.quiet, "no progress lines and no summary on the terminal");
    app.add_flag("--version", raw.version, "print the module's build identity and exit");
    app.add_option("operation", raw.operations, "erase, blank, program, verify, read, id (default: erase blank "
                                                "program verify)");
}

Operation ParseOperation(const std::string& name) {
    // This list has to name every operation the command line accepts; a new enumerator missing
    // here is reported as unknown.
    for (Operation op : {Operation::Erase, Operation::Blank, Operation::Program, Operation::Verify,
                         Operation::Read, Operation::Id})
        if (name == OperationName(op)) return op;
    Fail("unknown operation \"" + Shown(name) + "\" (erase, blank, program, verify, read, id)");
}

// What the job will do that the command line may not have meant.
using Warnings = std::vector<std::string>;

// The host's numbered options, job strings and job type are ints.
int IntValue(const std::string& text, const std::string& what) {
    // Number accepts the whole 32-bit range, so the upper half is refused before the cast:
    // 2147483647 passes, while 2147483648 would not fit the int.
    const u32 value = Number(text, what);
    if (value > u32(std::numeric_limits<int>::max()))
        Fail(what + ": " + Shown(text) + " is beyond the host's int (0 to " +
             std::to_string(std::numeric_limits<int>::max()) + ")");
    return int(value);
}

// A settings file may give a name once; a later file, --set and --scheme
// replace what an earlier one gave, said in a warning where a name is given
// twice on the same level.
void ApplySettings(const RawArguments& raw, JobOptions& options, Warnings& warnings) {
    // Set before anything is read, so that files and command-line options can replace it.
    options.settings[kSchemeSetting] = 1;
    std::map<std::string, std::string> fileOf;
    for (const std::string& path : raw.settingsFiles) {
        SettingsFileContent content;
        std::string error;
        if (!ReadSettingsFile(path, content, error)) Fail(error);
        options.settingsFiles.push_back(path);
        for (const auto& entry : content.strings) {
            // Looked up before the entry is overwritten, so with three files the warning names the
            // one whose value is really being replaced, not the first that gave the name.
            const auto earlier = fileOf.find(entry.first);
            if (earlier != fileOf.end())
                warnings.push_back("setting \"" + Shown(entry.first) + "\" of " + ShownPath(path) +
                                   " replaces its value in " + ShownPath(earlier->second));
            fileOf[entry.first] = path;
            SetSettingValue(options, entry.first, entry.second);
        }
    }
    // Shared by --set, --set-string and --scheme, so a name given through two of them is noticed
    // too. Names from files are not entered, because replacing a file's value from the command
    // line is normal and needs no warning.
    std::set<std::string> given;
    auto once = [&](const std::string& name, const std::string& option) {
        if (!given.insert(name).second)
            warnings.push_back(option + ": setting \"" + Shown(name) +
                               "\" is given twice on the command line; its last value is used");
    };
    for (const std::string& text : raw.sets) {
        auto nv = NameValue(text, "--set");
        // Called for its check alone. SetSettingValue would accept any text, so without this line
        // "--set X=abc" would become a text setting instead of a usage error.
        Number(nv.second, "--set " + Shown(nv.first));
        once(nv.first, "--set");
        SetSettingValue(options, nv.first, nv.second);
    }
    for (const std::string& text : raw.setStrings) {
        auto nv = NameValue(text, "--set-string");
        once(nv.first, "--set-string");
        SetSettingValue(options, nv.first, nv.second);
    }
    // Handled after both loops, so --scheme wins over a --set of the same setting wherever it
    // stands on the command line.
    if (raw.scheme.empty()) return;
    once(kSchemeSetting, "--scheme");
    // The text is written anew from the number, so "--scheme 0x10" is stored as 16 and "16",
    // whereas --set keeps the text as typed.
    SetSettingValue(options, kSchemeSetting, std::to_string(Number(raw.scheme, "--scheme")));
}

template <class Value>
void SetNumbered(std::map<int, Value>& into, int index, const Value& value, const std::string& option,
                 Warnings& warnings) {
    // Compares the parsed index, not its spelling, so "1=5" followed by "0x1=6" counts as a
    // duplicate and leaves 6.
    if (into.count(index))
        warnings.push_back(option + " " + std::to_string(index) + " is given twice; its last value is used");
    into[index] = value;
}

void ApplyJob(const RawArguments& raw, JobOptions& options, Warnings& warnings) {
    for (const std::string& text : raw.options) {
        auto nv = NameValue(text, "--option");
        const int index = IntValue(nv.first, "--option");
        SetNumbered(options.options, index, IntValue(nv.second, "--option " + Shown(nv.first)), "--option", warnings);
    }
    for (const std::string& text : raw.jobStrings) {
        auto nv = NameValue(text, "--job-string");
        // Only the index has to be a number; the text is stored as it is and may be empty.
        SetNumbered(options.jobStrings, IntValue(nv.first, "--job-string"), nv.second, "--job-string", warnings);
    }
    if (!raw.jobType.empty()) options.jobType = IntValue(raw.jobType, "--job-type");
}

// The set is ordered, so the list is ascending whatever order the sockets were given in.
std::string SocketList(const std::set<int>& sockets) {
    std::string list;
    for (int socket : sockets) list += (list.empty() ? "" : ",") + std::to_string(socket);
    return list;
}

// S:REST of a fault option, for a socket that holds a device.
std::pair<int, std::string> FaultSocketAnd(const std::string& text, const std::string& option,
                                           const JobOptions& options) {
    // Checks against options.sockets, so the --sockets list has to be applied before any fault
    // option is read.
    auto sb = SocketAnd(text, option);
    if (!options.sockets.count(sb.first))
        Fail(option + ": socket " + std::to_string(sb.first) + " holds no device (--sockets " +
             SocketList(options.sockets) + ")");
    return sb;
}

int FaultSocket(const std::string& text, const std::string& option, const JobOptions& options) {
    // The added colon turns a bare socket number into the S:REST form, so "2" is read as "2:" and
    // gets the same checks and messages as the other fault options.
    return FaultSocketAnd(text + ":", option, options).first;
}

// A second insertion is an error here, not a warning as it is for settings.
void AddOnce(std::set<int>& into, int socket, const std::string& option) {
    if (!into.insert(socket).second) Fail(option + ": socket " + std::to_string(socket) + " is given twice");
}

// Duplicates are looked for only within the list passed in, so the same block may carry both a
// program and an erase failure.
void AddBlockFault(std::vector<SocketBlock>& into, int socket, u32 block, const std::string& option) {
    for (const SocketBlock& fault : into)
        if (fault.socket == socket && fault.block == block)
            Fail(option + ": block " + std::to_string(block) + " of socket " + std::to_string(socket) +
                 " is given twice");
    into.push_back({socket, block});
}

// Takes a single block per text, unlike --bad: in "1:5,6" the rest "5,6" is not a number and is
// refused. Several blocks need the option repeated.
void AddBlockFaults(const std::vector<std::string>& texts, const std::string& option, const JobOptions& options,
                    std::vector<SocketBlock>& into) {
    for (const std::string& text : texts) {
        auto sb = FaultSocketAnd(text, option, options);
        AddBlockFault(into, sb.first, DeviceBlock(sb.second, option), option);
    }
}

void ApplySockets(const RawArguments& raw, JobOptions& options) {
    // Tests whether the option was given, not whether its text is empty, so an empty list reaches
    // the error below instead of quietly meaning all four sockets. The default set has to be
    // cleared first, or the given sockets would collide with it in AddOnce.
    if (raw.socketsOption->count() > 0) {
        options.sockets.clear();
        for (const std::string& part : Split(raw.sockets, ','))
            AddOnce(options.sockets, HostSocket(part, "--sockets"), "--sockets");
        if (options.sockets.empty()) Fail("--sockets: name at least one host socket 1 to 4");
    }
    // Exists only for the duplicate check and spans all --bad options, so "1:5,5" and "1:5" given
    // twice are both refused. The result itself goes into options.badBlocks.
    std::vector<SocketBlock> bad;
    for (const std::string& text : raw.bad) {
        auto sb = FaultSocketAnd(text, "--bad", options);
        // Split returns no parts for an empty text, so without this test "--bad 1:" would be
        // accepted and mark nothing.
        if (sb.second.empty()) Fail("--bad: no block given for socket " + std::to_string(sb.first));
        for (const std::string& part : Split(sb.second, ',')) {
            const u32 block = DeviceBlock(part, "--bad");
            AddBlockFault(bad, sb.first, block, "--bad");
            options.badBlocks[sb.first].push_back(block);
        }
    }
    if (!raw.markBytes.empty()) {
        for (const std::string& part : Split(raw.markBytes, ',')) {
            u32 byte = Number(part, "--mark-bytes");
            // The spare area is what a page holds beyond its main bytes; positions count from its
            // start, not from the start of the page.
            if (byte >= kPageBytes - kMainBytes)
                Fail("--mark-bytes: spare bytes are 0 to " + std::to_string(kPageBytes - kMainBytes - 1));
            options.markBytes.push_back(byte);
        }
    }
    AddBlockFaults(raw.failProgram, "--fail-program", options, options.failProgram);
    AddBlockFaults(raw.failErase, "--fail-erase", options, options.failErase);
    // options.bitflips is a map and would silently keep the last count, so the sockets already
    // seen are tracked here to make a repeat an error.
    std::set<int> flipped;
    for (const std::string& text : raw.bitflips) {
        auto sn = FaultSocketAnd(text, "--bitflips", options);
        u32 bits = Number(sn.second, "--bitflips");
        if (bits > kMainBytes) Fail("--bitflips: at most " + std::to_string(kMainBytes) + " flipped bits a page");
        AddOnce(flipped, sn.first, "--bitflips");
        options.bitflips[sn.first] = bits;
    }
    for (const std::string& text : raw.stuckBusy)
        AddOnce(options.stuckBusy, FaultSocket(text, "--stuck-busy", options), "--stuck-busy");
    for (const std::string& text : raw.wrongId)
        AddOnce(options.wrongId, FaultSocket(text, "--wrong-id", options), "--wrong-id");
}

void ApplyHost(const RawArguments& raw, JobOptions& options) {
    if (!raw.stopAfter.empty()) {
        options.stopAfter = Number(raw.stopAfter, "--stop-after");
        // Zero is the stored value for "never stop", so an explicit 0 would switch the request off
        // instead of triggering it.
        if (options.stopAfter == 0) Fail("--stop-after: N counts the host's checks from 1");
    }
    if (!raw.fpga.empty()) {
        if (raw.fpga == "standard") options.fpga = FpgaKind::Standard;
        else if (raw.fpga == "fast") options.fpga = FpgaKind::Fast;
        else if (raw.fpga == "stream") options.fpga = FpgaKind::Stream;
        else Fail("--fpga: \"" + Shown(raw.fpga) + "\" is not standard, fast or stream");
    }
    if (!raw.blocks.empty()) {
        size_t dash = raw.blocks.find('-');
        if (dash == std::string::npos) Fail("--blocks: expected A-B, got \"" + Shown(raw.blocks) + "\"");
        // Both ends go through DeviceBlock, so a missing one, as in "5-", fails as not a number.
        // Equal ends are fine: "5-5" selects a single block.
        options.firstBlock = DeviceBlock(raw.blocks.substr(0, dash), "--blocks");
        options.lastBlock = DeviceBlock(raw.blocks.substr(dash + 1), "--blocks");
        if (options.lastBlock < options.firstBlock) Fail("--blocks: " + Shown(raw.blocks) + " ends before it starts");
        // Needed because the block fields default to 0, and "0-0" would otherwise look the same as
        // no selection.
        options.hasBlockRange = true;
    }
    options.verifyReadCount = raw.verifyReadCount;
    options.imagePath = raw.image;
    options.devicesDir = raw.devices;
    options.outDir = raw.out;
    options.quiet = raw.quiet;
}

}  // namespace

// `options` is left alone for help, version and CLI11's own errors. After a usage error from the
// second stage it may be partly filled, so callers should use it only when the status is Run.
ParseOutcome ParseJobOptions(const std::vector<std::string>& args, JobOptions& options) {
    CLI::App app("nandjob: runs one programming job on the simulated programmer", "nandjob");
    RawArguments raw;
    Declare(app, raw);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so this handler has to come first or a help request
        // would be reported as a usage error.
        return {ParseStatus::Help, app.help(), {}};
    } catch (const CLI::ParseError& e) {
        return {ParseStatus::UsageError, ShownMessage(e.what(), args), {}};
    }
    // Answered before any value is converted, so --version works even beside values that would be
    // refused below.
    if (raw.version) return {ParseStatus::Version, std::string(), {}};
    ParseOutcome outcome;
    try {
        // Starts from the defaults, so nothing from an earlier parse into the same object
        // survives.
        options = JobOptions();
        for (const std::string& name : raw.operations) options.operations.push_back(ParseOperation(name));
        ApplySettings(raw, options, outcome.warnings);
        ApplyJob(raw, options, outcome.warnings);
        ApplySockets(raw, options);
        ApplyHost(raw, options);
    } catch (const UsageError& e) {
        // Builds a fresh outcome, so warnings gathered before the error are dropped and only the
        // error is reported.
        return {ParseStatus::UsageError, e.message, {}};
    }
    return outcome;
}

ParseOutcome ParseJobOptions(int argc, const char* const* argv, JobOptions& options) {
    std::vector<std::string> args;
    // Skips the program name. With no further arguments the list is empty, which means the default
    // job.
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    return ParseJobOptions(args, options);
}

}  // namespace nandjob
