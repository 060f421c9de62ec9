// What nandjob prints on the terminal: one progress line per operation and a
// short summary at the end.
#pragma once

#include <ostream>

#include "JobResult.h"

namespace nandjob {

// "program    result 0 pass   sockets failed: 2 (0x4)   at 0.912345 s"
void PrintProgress(std::ostream& out, const OperationRecord& op, double simulatedSeconds);

// Result per socket, bad blocks found, simulated time, and the exit status's reason.
void PrintSummary(std::ostream& out, const JobResult& result);

// Name of a socket-fail operation code.
const char* FailOperationName(u32 operation);

}  // namespace nandjob
