// Base of the algorithm object the host holds. It keeps the host interface,
// the device records, the type words and the host's port addresses, switches
// the supplies of plain algorithms, and destroys an algorithm object by its
// type.
#pragma once

#include "AlgorithmTypes.h"
#include "DevRecords.h"
#include "ProgAPI.h"
#include "Types.h"

class VTAlgorithm : public AlgorithmTypes {
public:
    // Types 1 (plain algorithm) and 1 (default host interface).
    VTAlgorithm(DEVPARMS* devParms, DEVPINS* devPins);
    VTAlgorithm(DEVPARMS* devParms, DEVPINS* devPins, ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType);
    // Not virtual: the host destroys algorithm objects only through
    // AlgorithmDestruct, which finds the whole object by its type.
    ~VTAlgorithm() {}

    // The host hands over its interface before any other operation. With a
    // flash programming interface (APITypeGet() == 2) it is also registered
    // with the programmer services, which initialises them.
    virtual void ProgApiPtrSet(ProgAPI* api);
    // Reads the host's port addresses; without a host interface it does nothing.
    virtual void Initialize();
    virtual DEVPARMS* GetDevParms();
    virtual DEVPINS* GetDevPins();
    // The whole type word (bit 31 included); the engine masks it to 16 bits.
    virtual u32 AlgoTypeGet();
    virtual u32 APITypeGet();
    // Supplies 1, 2, 3 on at the device's levels / off.
    virtual void PowerUp();
    virtual void PowerDown();

    // Destroys an algorithm object by its AlgoTypeGet() answer: 5, 8 and 9
    // in place and back to the object pool when bit 31 of the type word is
    // set, else deleted; 6 deleted; 3 and 4 through their family destructor;
    // any other type (1 and 2 included) is left alone. Null does nothing.
    static void AlgorithmDestruct(VTAlgorithm* algorithm);

    // Bit 31 of m_AlgoType: the object lives in the programmer services' object pool.
    static constexpr u32 kInObjectPool = 0x80000000u;

protected:
    struct HostPortPair {
        u32 aux;
        u32 gangData;
    };

    ProgAPI* m_ProgAPI_p;
    DEVPARMS* m_DevParms_p;
    DEVPINS* m_DevPins_p;
    u32 m_AlgoType;  // ALGO_TYPE_E in bits 0-15, kInObjectPool
    u32 m_APIType;   // PROG_API_TYPE_E
    HostPortPair m_HostPorts[3];
    u32 m_CompareDataPort_p;
    u32 m_CompareMaskPort_p;

private:
    void Construct(DEVPARMS* devParms, DEVPINS* devPins, u32 algoType, u32 apiType);
};
