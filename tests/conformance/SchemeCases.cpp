/*
 * Turns each wanted kind and round into a seeded case, runs it, and words a report if the check
 * has findings. The seed depends only on the base seed, scheme id, kind and round, so a failing
 * case can be made again from the values in its report. Failing cases do not stop the loop; only
 * an image that cannot be loaded does.
 */
#include "SchemeCases.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "CaseCheck.h"

namespace conformance {
namespace {

// A case's seed, from the base seed, the scheme, the case and the round.
u64 CaseSeed(u64 base, u32 id, size_t kind, u64 round) {
    // Each input gets bits of its own while kind and round stay below 65536: id 0x7E54, kind 3 and
    // round 1 combine to 0x7E5400030001 before the base is mixed in.
    u64 z = base ^ (u64(id) << 32) ^ (u64(kind) << 16) ^ round;
    // Shifts with XOR and odd multipliers can all be undone, so different combined values never
    // end in the same seed.
    z = (z ^ (z >> 33)) * 0xFF51AFD7ED558CCDull;
    z = (z ^ (z >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return z ^ (z >> 33);
}

std::string Hex(u64 v) {
    std::ostringstream text;
    text << "0x" << std::hex << v;
    return text.str();
}

std::string Expectations(const ConformanceCase& c, const SchemeRules& rules) {
    // The tests run from the most specific reason to the most general: a refusing scheme, then a
    // reason given by the case, and last the exit because every socket was refused.
    if (c.expectErrorExit && rules.refusesDevice)
        return " the scheme refuses the device: the module's error exit with code " +
               std::to_string(c.expectErrorCode) + ", before any block is erased or programmed";
    if (c.expectErrorExit && !c.errorExitWhy.empty())
        return " " + c.errorExitWhy + ": the module's error exit " + std::to_string(c.expectErrorCode);
    if (c.expectErrorExit)
        return " every socket refused at power-up: the module's error exit " + std::to_string(c.expectErrorCode);
    std::ostringstream text;
    // Sockets are numbered from 1 here, so entry 0 of the array is not read.
    for (int s = 1; s <= 4; ++s) {
        const SocketExpectation& e = c.expect[s];
        text << "\n    socket " << s << ": "
             << (!e.present ? "no device" : e.fails ? "fails at " + e.stage + " (" + e.why + ")" : "passes");
    }
    return text.str();
}

}  // namespace

std::string RunOneCase(const SchemeUnderTest& scheme, ConformanceCase c, const SchemeRules& rules,
                       const FixtureImage& image, const CaseRunSettings& run, const std::string& seedText) {
    // The case is this function's own copy, so the hook can be set without touching the caller's.
    c.options.afterStaticInit = run.afterStaticInit;
    std::vector<std::string> findings = RunAndCheck(c, rules, image);
    if (findings.empty()) return std::string();
    std::ostringstream text;
    text << "scheme " << scheme.id << " \"" << scheme.name << "\", case \"" << CaseKindName(c.kind) << "\""
         << seedText << "\n  reproduce: " << CommandLine(c, rules) << "\n  expected:" << Expectations(c, rules)
         << "\n  found:";
    for (const std::string& line : findings) text << "\n    " << line;
    return text.str();
}

bool RunSchemeCases(const SchemeUnderTest& scheme, const SchemeRules& rules, const CaseRunSettings& run,
                    std::vector<std::string>& reports, std::string& error) {
    FixtureImage image;
    if (!image.Load(rules, scheme.id, error)) return false;
    const auto& all = AllCaseKinds();
    for (u64 round = 0; round < run.rounds; ++round)
        for (CaseKind kind : run.kinds) {
            // The seed follows the kind's place among all kinds, so a subset
            // runs the same cases.
            size_t k = size_t(std::find(all.begin(), all.end(), kind) - all.begin());
            u64 seed = CaseSeed(run.baseSeed, scheme.id, k, round);
            ConformanceCase c = MakeCase(rules, scheme.id, kind, seed, image);
            std::string seedText = ", seed " + Hex(seed) + " (base seed " + Hex(run.baseSeed) + ", round " +
                                   std::to_string(round) + ")";
            std::string report = RunOneCase(scheme, std::move(c), rules, image, run, seedText);
            if (!report.empty()) reports.push_back(report);
        }
    return true;
}

}  // namespace conformance
