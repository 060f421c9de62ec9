/*
 * Places one constant text record in its own section, where the used attribute keeps the compiler
 * from dropping it although no code refers to it.
 */
#include "algo_sig.h"

// ALGO_BUILD_DATE and ALGO_SIGNATURE, written by the build.
#include "BuildIdentity.h"

#if defined(__clang__)
#define ALGO_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define ALGO_COMPILER "GCC " __VERSION__
#else
#define ALGO_COMPILER "unknown"
#endif

static_assert(sizeof(AlgoSignature) == 1052, "the host reads a section of this size");
// The extra one is the string's terminating zero.
static_assert(sizeof ALGO_SIGNATURE == 44 + 1, "44 signature digits");

extern "C" __attribute__((section(".algo_sig"), used)) const AlgoSignature algo_signature = {
    "Tarnwell Corporation Algorithm",
    "OS=OSE 4.3.1\n"
    "Compiler=" ALGO_COMPILER "\n"
    "Builddate=" ALGO_BUILD_DATE "\n"
    "Signature=" ALGO_SIGNATURE,
};
