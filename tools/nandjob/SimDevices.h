// The job's simulated sockets: which hold a device, each device's faults and
// starting contents, the FPGA generation; and what the job host reads back
// from the devices at the end (dumps, bad-block marks, partial-programming
// violations).
#pragma once

#include <string>
#include <vector>

#include "JobOptions.h"
#include "PageDump.h"

namespace sim {
class SimProgrammer;
}

namespace nandjob {

// Applies the options' sockets, faults, FPGA generation and --devices dumps.
// False with a message when a dump cannot be used.
bool ConfigureSockets(sim::SimProgrammer& programmer, const JobOptions& options, std::string& error);

// Every page of the socket's device that is not erased, ascending.
std::vector<DumpedPage> DumpSocket(sim::SimProgrammer& programmer, int hostSocket);

// Writes the socket's dump straight from its device, page by page.
bool WriteSocketDump(sim::SimProgrammer& programmer, int hostSocket, const std::string& path, std::string& error);

// Blocks whose bad-block mark (byte 2048 of page 0 or 1, or any of the
// given spare bytes there) is not all ones.
std::vector<u32> MarkedBadBlocks(sim::SimProgrammer& programmer, int hostSocket,
                                 const std::vector<u32>& markBytes = {});

// Pages programmed more often than the device allows between erases, all sockets.
u64 PartialProgramViolations(sim::SimProgrammer& programmer);

}  // namespace nandjob
