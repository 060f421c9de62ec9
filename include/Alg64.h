// The 64-bit device-record side of an algorithm object: only keeps and hands
// back the records of devices beyond 32-bit addresses.
#pragma once

#include "DevRecords.h"

class Alg64 {
public:
    explicit Alg64(DEVSECTORGROUPS* sectorGroups = nullptr, DEVPARMS_64* devParms64 = nullptr)
        : m_DevSectorGroups_p(sectorGroups), m_DevParms64_p(devParms64) {}
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_DevSectorGroups_p; }
    virtual DEVPARMS_64* GetDevParms64() { return m_DevParms64_p; }
    virtual ~Alg64() {}

protected:
    DEVSECTORGROUPS* m_DevSectorGroups_p;
    DEVPARMS_64* m_DevParms64_p;
};
