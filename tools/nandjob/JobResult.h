// What one job did: each operation's result and socket-fail reports, the
// module's error exit if it took one, the simulated time, and per socket
// what the terminal summary shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Types.h"

namespace nandjob {

// Exit status of nandjob.
constexpr int kExitPass = 0;
constexpr int kExitFailed = 1;
constexpr int kExitErrorExit = 2;
constexpr int kExitUsage = 64;

struct SocketFailRecord {
    u32 operation;  // DEV_OP_E
    u32 mask;       // bit i = socket index i (host socket 4 - i)
    u32 address;
    u32 detail;
};

struct OperationRecord {
    std::string name;
    // Power-up and power-down have no result code of their own.
    bool hasResult = true;
    int result = 0;
    std::vector<SocketFailRecord> socketFails;
    // The operation counts as passed (IDCheck passes with 1, the others with 0).
    bool passed = true;
    // Cut short by the module's error exit: there is no result code.
    bool errorExit = false;
};

struct ErrorExitRecord {
    u32 code = 0;
    u32 line = 0;
    std::string file;
    std::string message;
    // The last event-log lines posted before the error exit: the module often
    // says there what is wrong while its error message is only a trace.
    std::vector<std::string> eventsBefore;
};

// How many of the event log's last lines an error exit's record keeps.
constexpr size_t kEventsBeforeErrorExit = 5;

struct SocketSummary {
    int hostSocket = 0;
    bool present = false;
    // Failed by a socket-fail report during the job.
    bool failed = false;
    u32 failOperation = 0;
    u32 failAddress = 0;
    // Blocks whose bad-block mark is set at the end of the job.
    std::vector<u32> badBlocks;
};

struct JobResult {
    int exitStatus = kExitPass;
    // Why the job did not pass (usage error, error exit, failed operation,
    // an output that could not be written).
    std::string message;
    // An output of --out could not be written: the message says which.
    bool outputFailed = false;
    std::vector<OperationRecord> operations;
    bool hasError = false;
    ErrorExitRecord error;
    double simulatedSeconds = 0;
    // Operations the host did not run, and why ("no socket is left", "the
    // host's stop request").
    std::vector<std::string> skipped;
    std::string skipReason;
    // The operation during which the host's stop request first answered yes.
    std::string stoppedDuring;
    // Image blocks the scheme does not program (it programs at most
    // `schemeProgramBlocks`), counted when a program operation ran.
    u32 imageBlocksNotProgrammed = 0;
    u32 schemeProgramBlocks = 0;
    // Operations that had no image block to work on because the host's block
    // selection (`selection`, "A-B") holds none of the image's `imageBlocks`.
    std::vector<std::string> withoutImageBlocks;
    std::string selection;
    u32 imageBlocks = 0;
    // Object-pool blocks and host buffers still held once the module has
    // destroyed its algorithm object, and frees of buffers the host never gave.
    int poolBlocksLeft = 0;
    u64 hostBuffersLeft = 0;
    u32 badFrees = 0;
    u64 partialProgramViolations = 0;
    SocketSummary sockets[4];  // host sockets 1 to 4
    // What the host received from each host socket's read.
    std::map<int, std::vector<u8>> readBack;
};

}  // namespace nandjob
