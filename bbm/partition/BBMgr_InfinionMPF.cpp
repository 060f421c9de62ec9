#include "BBMgr_InfinionMPF.h"

#include "ose.h"

BB_SCHEME(BBMgr_InfinionMPF, "Infinion Multiple Partitions style", 136, BBMgr_InfinionMPF)

namespace {

// 8-bit: mark bytes 0, 52 and 53 of the spare area, the end code at 54.
// 16-bit: words 0, 26 and 27, the end code at 28.
struct InfinionCodes {
    u16 codes8[55];
    u16 codes16[29];
    constexpr InfinionCodes() : codes8(), codes16() {
        codes8[0] = codes8[52] = codes8[53] = 3;
        codes8[54] = 15;
        codes16[0] = codes16[26] = codes16[27] = 1;
        codes16[28] = 15;
    }
};
constexpr InfinionCodes kCodes;

}  // namespace

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }

void BBMgr_InfinionMPF::Initialize() {
    InitializePartitions("IMP", true, true, BB_HERE);
    ErasedMarkCode(BB_HERE);  // every width but 8 and 16 bits is refused, table or not
    if (m_page_size > 512) BuildFixedMarkTable({kCodes.codes8, 55, kCodes.codes16, 29}, BB_HERE);
}

void BBMgr_InfinionMPF::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", BB_HERE); }

bool BBMgr_InfinionMPF::HasSpecialBBmark() { return m_page_size > 512; }
