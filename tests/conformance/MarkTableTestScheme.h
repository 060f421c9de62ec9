// A skip scheme for the harness's mark-bytes and mark-position rules: it has
// the engine judge bad-block marks by a table of its own, a block being bad
// only where every spare byte the table names is marked. Registered under a
// test-only id through the module's start-up hook, in the harness's own
// tests only, with the spare bytes the table names.
#pragma once

#include <vector>

#include "BBMgr_Skip.h"

namespace conformance {

class MarkTableTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E54;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(const std::vector<u32>& markBytes);

    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
};

}  // namespace conformance
