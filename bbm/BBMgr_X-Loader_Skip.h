// Scheme "X-Loader Skip": the generic multiple-partition scheme under its own
// id and name.
#pragma once

#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    // The BBMgr_GenericMPF constructor only.
    using BBMgr_GenericMPF::BBMgr_GenericMPF;
    // No trace line of its own; the generic scheme's destructor writes its lines.
    ~BBMgr_XLoader_Skip() override = default;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
