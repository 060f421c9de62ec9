// Runs a scheme's conformance cases and words every failing one: the scheme,
// the case, its seed, the nandjob command line that runs the same job, what
// the fixture says must come of it and what was found instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ConformanceCase.h"
#include "FixtureImage.h"
#include "SchemeRules.h"

namespace conformance {

struct SchemeUnderTest {
    u32 id;
    std::string name;
};

struct CaseRunSettings {
    u64 baseSeed = 0xC0F0A11CEull;
    u64 rounds = 1;
    std::vector<CaseKind> kinds = AllCaseKinds();
    // Runs in the module's start-up after its own registration (a scheme
    // that only a test registers).
    std::function<void()> afterStaticInit;
};

// The report of one case; empty when the case held.
std::string RunOneCase(const SchemeUnderTest& scheme, ConformanceCase c, const SchemeRules& rules,
                       const FixtureImage& image, const CaseRunSettings& run, const std::string& seedText);

// One report per failing case of every kind and round; `error` and false
// when the fixture's image cannot be built.
bool RunSchemeCases(const SchemeUnderTest& scheme, const SchemeRules& rules, const CaseRunSettings& run,
                    std::vector<std::string>& reports, std::string& error);

}  // namespace conformance
