/*
 * RunCommandLine answers help, version and usage errors right after parsing; otherwise it prints
 * the warnings, runs the job and returns the job's exit status.
 */
#include "CommandLine.h"

#include <cstring>
#include <exception>
#include <sstream>

#include "JobOptions.h"
#include "JobResult.h"
#include "JobRunner.h"
#include "algo_sig.h"

namespace nandjob {

std::string ModuleBuildIdentity() {
    const char* text = algo_signature.text;
    // The length is bounded by the array, so a text that fills it without a terminating zero is
    // not read past its end.
    const std::string lines(text, strnlen(text, sizeof algo_signature.text));
    std::istringstream in(lines);
    std::string identity;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Builddate=", 0) == 0 || line.rfind("Signature=", 0) == 0) identity += line + "\n";
    return identity;
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    JobOptions options;
    ParseOutcome parsed = ParseJobOptions(args, options);
    switch (parsed.status) {
    case ParseStatus::Help: out << parsed.message; return kExitPass;
    case ParseStatus::Version: out << "nandjob\n" << ModuleBuildIdentity(); return kExitPass;
    case ParseStatus::UsageError:
        err << "nandjob: " << parsed.message << "\n(nandjob --help lists the options)\n";
        return kExitUsage;
    case ParseStatus::Run: break;
    }
    for (const std::string& warning : parsed.warnings) err << "nandjob: warning: " << warning << "\n";
    try {
        JobResult result = RunJob(options, out);
        // Other failing results add nothing to `err` here; the caller sees them by the exit
        // status.
        if (result.exitStatus == kExitUsage || result.outputFailed) err << "nandjob: " << result.message << "\n";
        return result.exitStatus;
    } catch (const std::exception& e) {
        // An exception out of RunJob ends as a message and kExitFailed instead of terminating the
        // process.
        err << "nandjob: the job could not be run: " << e.what() << "\n";
        return kExitFailed;
    }
}

}  // namespace nandjob
