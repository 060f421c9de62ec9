// nandjob: runs one programming job on the simulated programmer. See the
// README's "nandjob" section for the interface.
#include <exception>
#include <iostream>

#include "JobOptions.h"
#include "JobResult.h"
#include "JobRunner.h"

int main(int argc, char** argv) {
    nandjob::JobOptions options;
    nandjob::ParseOutcome parsed = nandjob::ParseJobOptions(argc, argv, options);
    if (parsed.status == nandjob::ParseStatus::Help) {
        std::cout << parsed.message;
        return nandjob::kExitPass;
    }
    if (parsed.status == nandjob::ParseStatus::UsageError) {
        std::cerr << "nandjob: " << parsed.message << "\n(nandjob --help lists the options)\n";
        return nandjob::kExitUsage;
    }
    try {
        nandjob::JobResult result = nandjob::RunJob(options, std::cout);
        if (result.exitStatus == nandjob::kExitUsage) std::cerr << "nandjob: " << result.message << "\n";
        return result.exitStatus;
    } catch (const std::exception& e) {
        std::cerr << "nandjob: the job could not be run: " << e.what() << "\n";
        return nandjob::kExitFailed;
    }
}
