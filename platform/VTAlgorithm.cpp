/*
 * Holds what an algorithm object needs from its host and switches the device's supplies through
 * it. Both constructors end in Construct, which leaves the host interface null; ProgApiPtrSet
 * fills it in, and Initialize then reads the port addresses through it. Until then Initialize,
 * PowerUp and PowerDown return without doing anything. AlgorithmDestruct ends an object's life by
 * picking the cast that fits its type.
 */
#include "VTAlgorithm.h"

#include "AlgImagePaging.h"
#include "FlashAlg.h"
#include "LM_Phapi.h"
#include "ose.h"

VTAlgorithm::VTAlgorithm(DEVPARMS* devParms, DEVPINS* devPins) {
    Construct(devParms, devPins, ALGO_TYPE_VTALGORITHM, PROG_API_DEFAULT);
}

VTAlgorithm::VTAlgorithm(DEVPARMS* devParms, DEVPINS* devPins, ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType) {
    Construct(devParms, devPins, algoType, apiType);
}

void VTAlgorithm::Construct(DEVPARMS* devParms, DEVPINS* devPins, u32 algoType, u32 apiType) {
    m_ProgAPI_p = nullptr;
    m_DevParms_p = devParms;
    m_DevPins_p = devPins;
    m_AlgoType = algoType;
    m_APIType = apiType;
    for (HostPortPair& pair : m_HostPorts) pair = HostPortPair{0, 0};
    m_CompareDataPort_p = 0;
    m_CompareMaskPort_p = 0;
    dbgprintf("VTAlgorithm Constructed\n");
}

void VTAlgorithm::ProgApiPtrSet(ProgAPI* api) {
    m_ProgAPI_p = api;
    // The cast is unchecked, so the API type given at construction is what vouches for the object
    // being a FlashProgAPI.
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void VTAlgorithm::Initialize() {
    if (!m_ProgAPI_p) return;
    // Only the flash programming interface has port getters.
    FlashProgAPI* host = static_cast<FlashProgAPI*>(m_ProgAPI_p);
    // The getters take no index, so the same two are asked again for each of the three pairs.
    for (HostPortPair& pair : m_HostPorts) {
        pair.aux = host->AuxPortGet();
        pair.gangData = host->GangDataPortGet();
    }
    m_CompareDataPort_p = host->CompareDataPortGet();
    m_CompareMaskPort_p = host->CompareMaskPortGet();
    dbgprintf("VTAlgorithm Initialized\n");
}

DEVPARMS* VTAlgorithm::GetDevParms() { return m_DevParms_p; }

DEVPINS* VTAlgorithm::GetDevPins() { return m_DevPins_p; }

u32 VTAlgorithm::AlgoTypeGet() { return m_AlgoType; }

u32 VTAlgorithm::APITypeGet() { return m_APIType; }

void VTAlgorithm::PowerUp() {
    // Needs the device record too, for the levels; PowerDown writes zeros and does without it.
    if (!m_ProgAPI_p || !m_DevParms_p) return;
    m_ProgAPI_p->Supply1Set(m_DevParms_p->m_Supply1, 1);
    m_ProgAPI_p->Supply2Set(m_DevParms_p->m_Supply2, 1);
    m_ProgAPI_p->Supply3Set(m_DevParms_p->m_Supply3, 1);
}

void VTAlgorithm::PowerDown() {
    if (!m_ProgAPI_p) return;
    m_ProgAPI_p->Supply1Set(0, 1);
    m_ProgAPI_p->Supply2Set(0, 1);
    m_ProgAPI_p->Supply3Set(0, 1);
}

void VTAlgorithm::AlgorithmDestruct(VTAlgorithm* algorithm) {
    if (!algorithm) return;
    switch (algorithm->AlgoTypeGet()) {
    case ALGO_TYPE_3:
    case ALGO_TYPE_4:
        // These families declare their destructor right after FlashAlg's operations.
        delete dynamic_cast<FlashAlgFamily*>(algorithm);
        break;
    case ALGO_TYPE_STDNAND:
    case ALGO_TYPE_8:
    case ALGO_TYPE_9: {
        // The whole object's virtual destructor sits in its image-window part.
        AlgImagePaging* whole = dynamic_cast<AlgImagePaging*>(algorithm);
        // A failed cast gives null, and a destructor must not be called by hand on null, so the
        // object is left as it is.
        if (!whole) break;
        if (algorithm->m_AlgoType & kInObjectPool) {
            dbgprintf("VTAlg Destruct: manual delete from LM_Phapi buffer\n");
            whole->~AlgImagePaging();
            LM_Phapi::AlignedBufFree(whole);
        } else {
            delete whole;
        }
        break;
    }
    case ALGO_TYPE_6:
        // Deleting null does nothing, so a failed cast here needs no test.
        delete dynamic_cast<AlgImagePaging*>(algorithm);
        break;
    default:
        break;
    }
}
