// The algorithm base of devices with image-window operations: joins the
// image-window side, the flash operations and the 64-bit records. Every
// operation a device class does not provide raises error 33 through the host,
// naming this file and the line of the default; Program, Verify and Read
// without an image window stay FlashAlg's.
#pragma once

#include "Alg64.h"
#include "AlgImagePaging.h"
#include "FlashAlg.h"

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    // Builds the three bases; the derived device class chooses the types.
    FlashAlg64(DEVPARMS* devParms, DEVPINS* devPins, DEVSECTORS* devSectors, DEVSECTORGROUPS* sectorGroups,
               DEVPARMS_64* devParms64, ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType)
        : FlashAlg(devParms, devPins, devSectors, algoType, apiType), Alg64(sectorGroups, devParms64) {}
    ~FlashAlg64() override {}

    // FlashAlg's Program, Verify and Read stay reachable beside the image-window ones.
    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;

    int Program(ImagePageInfo& window) override;
    int Verify(ImagePageInfo& window) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& window) override;
    virtual int ReadSecProt();

    void PowerUp() override;
    void PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    int Function1(void* data, int value) override;
    int Function2(void* data, int value) override;
    int Function3(void* data, int value) override;
    int Op1(void* data, int value) override;
    int Op2(void* data, int value) override;
    int Op3(void* data, int value) override;
    int EraseBlock(int block) override;
    int ProgramBlock(int block) override;
    int ProtectBlock(int block) override;
};

#define FLASHALG64_H_FILE "..\\include\\FlashAlg64.h"

// clang-format off
inline int FlashAlg64::Program(ImagePageInfo&) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::Verify(ImagePageInfo&) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::VerifySecProt() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::Read(ImagePageInfo&) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::ReadSecProt() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline void FlashAlg64::PowerUp() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); }
inline void FlashAlg64::PowerDown() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); }
inline int FlashAlg64::IDCheck() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::BlankCheck() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::Erase() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::Protect() { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 2; }
inline int FlashAlg64::Function1(void*, int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::Function2(void*, int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::Function3(void*, int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::Op1(void*, int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::Op2(void*, int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::Op3(void*, int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::EraseBlock(int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::ProgramBlock(int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
inline int FlashAlg64::ProtectBlock(int) { RaiseUnsupported(__LINE__, FLASHALG64_H_FILE); return 0; }
// clang-format on
