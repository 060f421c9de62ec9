// Scheme "X-Loader Skip": the generic multiple-partition scheme under its own
// id and name.
#pragma once

#include "SchemeRegistration.h"
#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
    BB_SCHEME_CLASS(BBMgr_XLoader_Skip, BBMgr_GenericMPF)

    // No trace line of its own; the generic scheme's destructor writes its lines.
    ~BBMgr_XLoader_Skip() override = default;
};
