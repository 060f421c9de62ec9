// Runs one conformance case through nandjob's own job host and checks the
// promise from what the job leaves behind (the report, the device dumps, the
// read-back, the host's and the object pool's books), never from the
// scheme's own view.
#pragma once

#include <string>
#include <vector>

#include "ConformanceCase.h"
#include "FixtureImage.h"
#include "JobResult.h"
#include "SchemeRules.h"

namespace conformance {

// Every broken invariant of the case, one line each; empty when it held. The
// job host takes the case's image bytes (c.options.imageData is left empty),
// so that a whole-device case holds its image once.
std::vector<std::string> RunAndCheck(ConformanceCase& c, const SchemeRules& rules, const FixtureImage& image);

// read-window: socket `s`'s read-back holds data at an image block that the
// case's layout leaves out (one line at most).
std::vector<std::string> ReadLeftOutFindings(const ConformanceCase& c, int s, const nandjob::JobResult& result);

}  // namespace conformance
