// The setting names the module reads, so a name it never reads (a typo, a
// wrong case, a byte-order mark) is refused before the job runs instead of
// being ignored. The set is asked of the module itself: the job host starts
// it on a probe host set up like the job's and records every name asked
// during start-up and Initialize (the engine's own settings and those of the
// selected scheme, whichever scheme that is); to these come the few names
// the engine reads only during its operations, listed here. Names that
// differ only in their numbers ("QMP Partition 3 Start", "extra ID: 2th ID
// value") are the same numbered setting.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace nandjob {

class KnownSettings {
public:
    // The names asked on the probe host, plus the operation-time names.
    explicit KnownSettings(const std::vector<std::string>& asked);

    bool Knows(const std::string& name) const;
    // The known name closest to `name` (case-insensitive edit distance), or
    // empty when none is near.
    std::string Closest(const std::string& name) const;
    // Empty when every name is known; otherwise the usage error for the
    // first unknown one, naming it and the closest known name.
    std::string CheckNames(const std::vector<std::string>& names) const;

    // Settings the engine reads only while an operation runs (never during
    // Initialize), so the probe cannot hear them asked.
    static const std::vector<std::string>& OperationTimeNames();

private:
    std::set<std::string> m_names;
    std::set<std::string> m_shapes;
};

}  // namespace nandjob
