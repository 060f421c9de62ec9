// Scheme "NComputing L300 0.4": the v2.1 partition scheme with partition 0
// mapped one to one, a socket whose block 7 is bad failed, and the 16-bit
// mark position taken as a word position.
#pragma once

#include "BBMgr_QualcommMPF_21.h"
#include "SchemeRegistration.h"

class BBMgr_NC_L300_04 : public BBMgr_QualcommMPF_21 {
    BB_SCHEME_CLASS(BBMgr_NC_L300_04, BBMgr_QualcommMPF_21)

    ~BBMgr_NC_L300_04() override;

protected:
    void MapBlocks() override;
    u32 MarkWordOf(u32 position) const override { return position; }

private:
    void MapPartitionZero(int socket);
    void CheckBlockSeven(int socket);
};
