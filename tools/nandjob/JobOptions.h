// What one nandjob run is asked to do: the operations, the image, the host's
// settings and selections, the simulated sockets and their faults, and where
// the results go. Built from the command line by ParseJobOptions, or filled
// in directly by a caller that runs jobs itself.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MessageText.h"
#include "Types.h"

namespace nandjob {

enum class Operation { Erase, Blank, Program, Verify, Read, Id };

// The name an operation has on the command line and in report.json.
const char* OperationName(Operation op);

enum class FpgaKind { Standard, Fast, Stream };

constexpr int kHostSockets = 4;

// A fault placed on one block of one socket (host socket number 1 to 4).
struct SocketBlock {
    int socket;
    u32 block;
};

struct JobOptions {
    // Operations in run order; empty means a program job.
    std::vector<Operation> operations;
    // Image file (device pages, main then spare); empty: the embedded default.
    std::string imagePath;
    // An image handed over in memory by a caller that runs jobs itself; it
    // takes the place of the file and is checked the same way.
    bool hasImageData = false;
    std::vector<u8> imageData;

    // Host settings by name. "Bad block handling type" is always present.
    // A name in both maps answers both questions (see SetSettingValue).
    std::map<std::string, u32> settings;
    std::map<std::string, std::string> stringSettings;
    std::map<int, int> options;
    std::map<int, std::string> jobStrings;
    int jobType = 1;
    // The --settings files the settings above were read from.
    std::vector<std::string> settingsFiles;

    // Host socket numbers (1 to 4) that hold a device.
    std::set<int> sockets{1, 2, 3, 4};
    std::map<int, std::vector<u32>> badBlocks;
    // The spare bytes of pages 0 and 1 that carry each factory bad block's
    // mark; empty: the device's own position, spare byte 0 of page 0.
    std::vector<u32> markBytes;
    std::vector<SocketBlock> failProgram;
    std::vector<SocketBlock> failErase;
    std::map<int, u32> bitflips;
    std::set<int> stuckBusy;
    std::set<int> wrongId;

    // The host's stop request answers yes from this check on (0: never).
    u32 stopAfter = 0;
    FpgaKind fpga = FpgaKind::Fast;
    // The host's block selection; without it, erase selects every block and
    // the other operations the blocks the image covers.
    bool hasBlockRange = false;
    u32 firstBlock = 0;
    u32 lastBlock = 0;
    // Verify over the scheme's read block count (host operation 13).
    bool verifyReadCount = false;

    std::string devicesDir;
    std::string outDir;
    bool quiet = false;
    // Off: the job runs without the probe that checks the setting names (for
    // a caller that took its names from the probe already, the fuzz target).
    bool checkSettingNames = true;

    // Runs in the module's start-up once its schemes are registered and
    // before its work process starts, for a caller that runs jobs itself and
    // registers schemes of its own. The command line never sets it.
    std::function<void()> afterStaticInit;

    // The operations to run: those given, or erase, blank, program, verify.
    std::vector<Operation> OperationsToRun() const;
};

constexpr const char* kSchemeSetting = "Bad block handling type";

enum class ParseStatus { Run, Help, Version, UsageError };

struct ParseOutcome {
    ParseStatus status = ParseStatus::Run;
    // Help text or the usage error's message (empty for Version).
    std::string message;
    // What the job will do that the command line may not have meant (a
    // value given twice, the last of which is used), for stderr.
    std::vector<std::string> warnings;
};

// Reads the command line into `options`. A settings file named with
// --settings is read here too, so its errors are usage errors.
ParseOutcome ParseJobOptions(int argc, const char* const* argv, JobOptions& options);
ParseOutcome ParseJobOptions(const std::vector<std::string>& args, JobOptions& options);


enum class NumberParse { Ok, NotANumber, OutOfRange };

// Parses a numeric value: decimal digits, or 0x and hex digits, 0 to
// 0xFFFFFFFF, nothing else (no sign, no blanks, no NUL, one prefix).
NumberParse ParseNumber(const std::string& text, u32& value);
bool ParseSettingNumber(const std::string& text, u32& value);

// What a ParseNumber failure means, for a message: "is not a number (decimal
// or 0x-hex)" or "is out of range (0 to 0xFFFFFFFF)".
const char* NumberProblem(NumberParse outcome);

// A setting value as the host answers it: a value that reads as a number is
// both that number and its text as written; any other value is a text only.
void SetSettingValue(JobOptions& options, const std::string& name, const std::string& text);

}  // namespace nandjob
