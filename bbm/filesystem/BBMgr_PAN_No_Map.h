// Scheme "PAN No Map style": the boot-area layout without a map; a socket
// with more listed bad blocks anywhere on the device than pool blocks fails.
#pragma once

#include "PanBootAreaBase.h"
#include "SchemeRegistration.h"

class BBMgrPAN_No_Map : public PanBootAreaBase {
    BB_SCHEME_CLASS(BBMgrPAN_No_Map, PanBootAreaBase)

    ~BBMgrPAN_No_Map() override;
    void Initialize() override;
    bool BadBlocksReadNotify() override;

private:
    bool OverLimit(int socket) override;
};
