// Scheme "Skip BCH24-EC": the skip scheme with a destructor trace of its
// own; every page holds the image unchanged (no code bytes are added).
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Skip_BCH24EC, BBMgr_Skip)

    ~BBMgr_Skip_BCH24EC() override;
};
