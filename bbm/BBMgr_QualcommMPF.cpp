#include "BBMgr_QualcommMPF.h"

#include "ModuleNames.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_QualcommMPF, "Qualcomm Multiple Partition style", 26, BBMgr_QualcommMPF)

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

void BBMgr_QualcommMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings(BB_HERE, BB_HERE);
    RefuseCrossingData();
    DeselectGaps(true, true);
    AllocateBlockMaps(BB_HERE);
    // Ranges that overlap or hold more data than blocks are taken as they
    // are; the mapping then checks every socket.
    m_DataCheck.Prepare(*this, BB_HERE, "Out of memory for the partition block maps");
    // One code per spare byte, the last one the end code.
    BuildBaseMarkTable(m_spare_size * m_dev_word_size, BB_HERE);
}

// The blocks deselected in front of a partition are counted from the data
// end of the used partition before it: data that reaches past the next
// partition's Start, or past the device end, is refused.
void BBMgr_QualcommMPF::RefuseCrossingData() {
    const PartitionMap::Layout layout = LayoutGet();
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!layout.Used(j)) continue;
        if (layout.DataEnd(j) > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Length is invalid value.");
        const int previous = layout.PreviousUsed(j);
        if (previous >= 0 && layout.DataEnd(previous) > m_PartStart[j])
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Start Address is invalid value.");
    }
}

void BBMgr_QualcommMPF::MapBlocks() {
    MapPartitionBlocks("Not enough blocks in partition %d on SKT %d \n", BB_HERE);
    m_DataCheck.Run(*this, ActiveSocketMask());
}

