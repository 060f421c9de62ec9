// The registration order of the schemes: one call per scheme file, in the
// order of the registration table (a row's position is its index in the
// registry). Start-up registers from this one list, because the order of
// static initialisers across files is not fixed by the language. A scheme file adds its
// line at its row's position.
#include "BadBlockMgr.h"

int BBRegister_BBMgr_None();
int BBRegister_BBMgr_Skip();
int BBRegister_BBMgr_Qualcomm();
int BBRegister_BBMgr_QualcommMPF();
int BBRegister_BBMgr_GenericMPF();
int BBRegister_BBMgr_X_Loader_Skip();

namespace {

int (*const kRegistrationOrder[])() = {
    BBRegister_BBMgr_None,           // row 1, id 0
    BBRegister_BBMgr_Skip,           // row 2, id 1
    BBRegister_BBMgr_Qualcomm,       // row 16, id 6
    BBRegister_BBMgr_QualcommMPF,    // row 17, id 26
    BBRegister_BBMgr_GenericMPF,     // row 23, id 116
    BBRegister_BBMgr_X_Loader_Skip,  // row 24, id 114
};

}  // namespace

void BadBlockMgr::RegisterAllSchemes() {
    for (auto& entry : BBQ_Ptrs) entry = nullptr;
    iNumBBQEntries = 0;
    for (auto reg : kRegistrationOrder) reg();
}
