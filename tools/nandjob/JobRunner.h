// One whole nandjob run: loads the image (or generates the default one),
// plays the host for the job, writes the outputs of --out and prints the
// progress and the summary. `main` and the tests both run jobs through this.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "JobOptions.h"
#include "JobResult.h"

namespace nandjob {

// Runs the job; terminal output goes to `terminal` unless options.quiet.
JobResult RunJob(const JobOptions& options, std::ostream& terminal);

// The image the job programs: the file of --image or the embedded default,
// padded with erased bytes to whole blocks. False with a message when the
// file cannot be used; `givenBytes` is its length before padding.
bool LoadJobImage(const JobOptions& options, std::vector<u8>& image, u64& givenBytes, std::string& error);

}  // namespace nandjob
