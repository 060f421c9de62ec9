// The nandjob command: the command line in, the exit status out, the job's
// terminal lines on `out` and every error the caller must see on `err`
// (also with --quiet). `main` is this and nothing else, so tests run the
// command exactly as a script does.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace nandjob {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The module's build identity, as its signature section states it: the
// build date and signature digits lines.
std::string ModuleBuildIdentity();

}  // namespace nandjob
