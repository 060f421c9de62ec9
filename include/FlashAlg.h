// The flash operations the host calls on an algorithm object. A device class
// overrides the operations its device supports; every other one raises
// error 33 (unsupported operation) through the host, naming this file and
// the line of the default.
#pragma once

#include "ModuleNames.h"
#include "VTAlgorithm.h"

class FlashAlg : public VTAlgorithm {
public:
    // Types 2 (flash algorithm) and 2 (flash programming interface).
    FlashAlg(DEVPARMS* devParms, DEVPINS* devPins, DEVSECTORS* devSectors);
    // Not virtual, as VTAlgorithm's.
    ~FlashAlg() {}

    // VTAlgorithm's, then keeps its own copy of the host interface.
    void ProgApiPtrSet(ProgAPI* api) override;
    void PowerUp() override;
    void PowerDown() override;

    // Host operations; each answers an operation result (0 pass). IDCheck
    // answers 1 when the IDs pass.
    virtual int IDCheck();
    virtual int BlankCheck();
    virtual int Erase();
    virtual int Program();
    virtual int Protect();
    virtual int Verify();
    virtual DEVSECTORS* GetDevSectors();
    // DEVPARMS' sector count.
    virtual u32 GetNumSectors();
    virtual int Read();
    virtual int Function1(void* data, int value);
    virtual int Function2(void* data, int value);
    virtual int Function3(void* data, int value);
    virtual int Op1(void* data, int value);
    virtual int Op2(void* data, int value);
    virtual int Op3(void* data, int value);
    virtual int EraseBlock(int block);
    virtual int ProgramBlock(int block);
    virtual int ProtectBlock(int block);

    // Error code of an operation a device class does not provide.
    static constexpr u32 kUnsupportedOperation = ERR_UNSUPPORTED;

protected:
    // For derived families that choose their own types.
    FlashAlg(DEVPARMS* devParms, DEVPINS* devPins, DEVSECTORS* devSectors, ALGO_TYPE_E algoType,
             PROG_API_TYPE_E apiType);

    // Raises error 33 through the host, with no message. Before a host
    // interface exists the error goes to the programmer services, which only
    // trace it; the caller then answers its nominal result.
    void RaiseUnsupported(u16 line, const char* file) const;

    FlashProgAPI* m_FlashAPI_p;
    DEVSECTORS* m_DevSectors_p;
};

// Base of the algorithm families of types 3 and 4, built on FlashAlg, which
// declare their destructor as the first operation after FlashAlg's;
// VTAlgorithm::AlgorithmDestruct deletes such objects through it.
class FlashAlgFamily : public FlashAlg {
public:
    using FlashAlg::FlashAlg;
    virtual ~FlashAlgFamily() {}
};

#define FLASHALG_H_FILE "..\\include\\FlashAlg.h"

// clang-format off
inline void FlashAlg::PowerUp() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); }
inline void FlashAlg::PowerDown() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); }
inline int FlashAlg::IDCheck() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::BlankCheck() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 2; }
inline int FlashAlg::Erase() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 2; }
inline int FlashAlg::Program() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 2; }
inline int FlashAlg::Protect() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 2; }
inline int FlashAlg::Verify() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 2; }
inline int FlashAlg::Read() { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 2; }
inline int FlashAlg::Function1(void*, int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::Function2(void*, int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::Function3(void*, int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::Op1(void*, int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::Op2(void*, int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::Op3(void*, int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::EraseBlock(int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::ProgramBlock(int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
inline int FlashAlg::ProtectBlock(int) { RaiseUnsupported(__LINE__, FLASHALG_H_FILE); return 0; }
// clang-format on
