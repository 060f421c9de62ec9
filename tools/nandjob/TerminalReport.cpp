#include "TerminalReport.h"

#include <cstdio>
#include <string>

namespace nandjob {
namespace {

// Host socket numbers of a socket mask (bit i = host socket 4 - i).
std::string HostSockets(u32 mask) {
    std::string list;
    for (int socket = 1; socket <= 4; ++socket) {
        if (!(mask & (1u << (4 - socket)))) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(socket);
    }
    return list;
}

std::string Hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

}  // namespace

const char* FailOperationName(u32 operation) {
    switch (operation) {
        case 0: return "ID check";
        case 1: return "blank check";
        case 2: return "erase";
        case 3: return "program";
        case 5: return "verify";
        case 6: return "read";
        case 7: return "bad-block check";
        case 23: return "none";
        default: return "operation";
    }
}

void PrintProgress(std::ostream& out, const OperationRecord& op, double simulatedSeconds) {
    char line[160];
    std::string result = op.errorExit   ? std::string("error exit")
                         : op.hasResult ? "result " + std::to_string(op.result)
                                        : std::string("done");
    std::snprintf(line, sizeof line, "%-10s %-10s %-5s", op.name.c_str(), result.c_str(), op.passed ? "pass" : "FAIL");
    out << line;
    u32 mask = 0;
    for (const SocketFailRecord& fail : op.socketFails) mask |= fail.mask;
    if (mask) out << "  sockets failed: " << HostSockets(mask);
    std::snprintf(line, sizeof line, "  at %.6f s", simulatedSeconds);
    out << line << "\n";
}

void PrintSummary(std::ostream& out, const JobResult& result) {
    out << "summary:\n";
    for (const SocketSummary& socket : result.sockets) {
        out << "  socket " << socket.hostSocket << ": ";
        if (!socket.present) {
            out << "empty\n";
            continue;
        }
        if (socket.failed)
            out << "FAILED (" << FailOperationName(socket.failOperation) << ", address " << Hex(socket.failAddress)
                << ")";
        else if (result.hasError)
            out << "not finished (error exit)";
        else
            out << "pass";
        out << ", bad blocks: " << socket.badBlocks.size();
        if (!socket.badBlocks.empty()) {
            out << " (";
            for (size_t i = 0; i < socket.badBlocks.size(); ++i) {
                if (i == 8) {
                    out << ", ...";
                    break;
                }
                out << (i ? ", " : "") << socket.badBlocks[i];
            }
            out << ")";
        }
        out << "\n";
    }
    if (result.hasError)
        out << "  module error exit: code " << result.error.code << ", " << result.error.file << " line "
            << result.error.line << (result.error.message.empty() ? "" : ": " + result.error.message) << "\n";
    if (result.hasError && !result.error.eventsBefore.empty()) {
        out << "  the event log's last lines before it:\n";
        for (const std::string& line : result.error.eventsBefore) out << "    " << line << "\n";
    }
    if (!result.stoppedDuring.empty())
        out << "  stopped by the host's stop request during " << result.stoppedDuring << "\n";
    if (!result.skipped.empty()) {
        out << "  not run (" << result.skipReason << "):";
        for (const std::string& name : result.skipped) out << " " << name;
        out << "\n";
    }
    if (result.imageBlocksNotProgrammed)
        out << "  image blocks not programmed: " << result.imageBlocksNotProgrammed << " (the scheme programs at most "
            << result.schemeProgramBlocks << " blocks)\n";
    if (!result.withoutImageBlocks.empty()) {
        out << "  the block selection " << result.selection << " holds no block of the image (blocks 0-"
            << result.imageBlocks - 1 << "): nothing to";
        for (size_t i = 0; i < result.withoutImageBlocks.size(); ++i)
            out << (i ? " or " : " ") << result.withoutImageBlocks[i];
        out << "\n";
    }
    if (result.poolBlocksLeft || result.hostBuffersLeft || result.badFrees)
        out << "  left behind by the module: " << result.poolBlocksLeft << " pool blocks, " << result.hostBuffersLeft
            << " host buffers, " << result.badFrees << " frees of buffers the host never gave\n";
    char line[80];
    std::snprintf(line, sizeof line, "  simulated time: %.6f s\n", result.simulatedSeconds);
    out << line;
    if (result.partialProgramViolations)
        out << "  partial-programming violations: " << result.partialProgramViolations << "\n";
    if (!result.message.empty()) out << "  " << result.message << "\n";
}

}  // namespace nandjob
