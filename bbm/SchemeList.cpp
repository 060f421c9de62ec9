// The registration order of the schemes: one row per scheme file, in the
// order of the registration table (a row's position is its index in the
// registry). Start-up registers from this one list, because the order of
// static initialisers across files is not fixed by the language. A scheme
// file adds its row at its position; the name is the file's identifier in
// its BB_SCHEME line.
#include "BadBlockMgr.h"

#define BB_SCHEME_ROWS(ROW)                                \
    ROW(BBMgr_None)           /* row 1, id 0 */            \
    ROW(BBMgr_Skip)           /* row 2, id 1 */            \
    ROW(BBMgr_FS)             /* row 5, id 11 */           \
    ROW(BBMgr_GBBM2)          /* row 6, id 33 */           \
    ROW(BBMgr_GBBM2_UPCB)     /* row 7, id 28 */           \
    ROW(BBMgr_SamMS)          /* row 11, id 16 */          \
    ROW(BBMgr_Qualcomm)       /* row 16, id 6 */           \
    ROW(BBMgr_QualcommMPF)    /* row 17, id 26 */          \
    ROW(BBMgr_GenericMPF)     /* row 23, id 116 */         \
    ROW(BBMgr_X_Loader_Skip)  /* row 24, id 114 */

#define BB_DECLARE_ROW(FILE_ID) int BBRegister_##FILE_ID();
BB_SCHEME_ROWS(BB_DECLARE_ROW)

namespace {

#define BB_LIST_ROW(FILE_ID) BBRegister_##FILE_ID,
int (*const kRegistrationOrder[])() = {BB_SCHEME_ROWS(BB_LIST_ROW)};

}  // namespace

void BadBlockMgr::RegisterAllSchemes() {
    for (auto& entry : BBQ_Ptrs) entry = nullptr;
    iNumBBQEntries = 0;
    for (auto reg : kRegistrationOrder) reg();
}
