// One conformance case: a whole nandjob program job for one scheme on four
// simulated sockets, with factory bad blocks and injected faults drawn from a
// seed, and what the scheme's rules say must come of it on each socket.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "FixtureImage.h"
#include "JobOptions.h"
#include "Layout.h"
#include "SchemeRules.h"
#include "Types.h"

namespace conformance {

enum class CaseKind {
    Clean,
    ScatteredWithinLimit,
    OneBeyondLimit,
    AdjacentRuns,
    FirstAndLastBlocks,
    ProgramFailure,
    EraseFailure,
    BitFlipsWithinLimit,
    BitFlipsBeyondLimit,
    EmptySocket,
    PartialSelection,
    FailingDevice,
};

const std::vector<CaseKind>& AllCaseKinds();
const char* CaseKindName(CaseKind kind);

constexpr const char* kErrorBitsSetting = "Error bits allowed in one page";

// What must become of one host socket in the job.
struct SocketExpectation {
    bool present = true;
    bool fails = false;
    std::string stage;  // the job step whose socket-fail report names the socket first
    u32 op = 0;         // DEV_OP_E of that report
    std::string why;
};

struct ConformanceCase {
    CaseKind kind = CaseKind::Clean;
    u64 seed = 0;
    u32 schemeId = 0;
    nandjob::JobOptions options;
    // Settings the case adds to the fixture's (shown on the command line).
    std::map<std::string, u32> extraSettings;
    // Host socket 1-4 -> the layout the harness expects there.
    std::map<int, SocketLayout> layouts;
    SocketExpectation expect[5];  // by host socket number, [0] unused
    // The module's error exit, with this code: every present socket refused
    // by the shared bad-block list checks (553), or a scheme that refuses
    // the device (its code).
    bool expectErrorExit = false;
    u32 expectErrorCode = 0;
    // Why, when it is not the shared list checks or a refusing scheme.
    std::string errorExitWhy;
    // The job runs with the fixture's image (nandjob's default image: none).
    std::string imageFile;
};

// Builds the case of `kind` for the scheme from `seed`.
ConformanceCase MakeCase(const SchemeRules& rules, u32 schemeId, CaseKind kind, u64 seed, const FixtureImage& image);

// A clean-device case with these factory bad blocks (host socket -> blocks)
// and erase failures.
ConformanceCase MakeCaseWithBadBlocks(const SchemeRules& rules, u32 schemeId,
                                      const std::map<int, std::vector<u32>>& bad, const FixtureImage& image,
                                      const std::vector<nandjob::SocketBlock>& failErase = {});

// The nandjob command line that runs the same job.
std::string CommandLine(const ConformanceCase& c, const SchemeRules& rules);

}  // namespace conformance
