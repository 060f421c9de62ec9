#include "BBMgr_QualcommMPF.h"

#include "ModuleNames.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_QualcommMPF, "Qualcomm Multiple Partition style", 26, BBMgr_QualcommMPF)

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

void BBMgr_QualcommMPF::Initialize() {
    InitializePartitions(nullptr, true, true, BB_HERE);
    // One code per spare byte, the last one the end code.
    BuildBaseMarkTable(m_spare_size * m_dev_word_size, BB_HERE);
}

void BBMgr_QualcommMPF::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on SKT %d \n", BB_HERE); }

