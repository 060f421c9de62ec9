/*
 * Fills the constant configuration record at compile time, and stops the build when its size,
 * offsets or text length drift from the fixed numbers.
 */
#include "lmcon.h"

#include <cstddef>

namespace {

// Puts the high byte first whatever the machine's own byte order: 0x1000 becomes 00 00 10 00.
constexpr LmBeWord Be32(u32 value) {
    return LmBeWord{{u8(value >> 24), u8(value >> 16), u8(value >> 8), u8(value)}};
}

// The loader's configuration lines, each ended by a line feed.
#define LM_CONFIGURATION_TEXT \
    "OSE_LM_IDENTITY=5804129R\n" \
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n" \
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n" \
    "OSE_LM_POOL_SIZE=0x8000\n" \
    "OSE_LM_SUPERVISOR_MODE=YES\n" \
    "OSE_LM_MAIN_NAME=5804129R\n" \
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n" \
    "OSE_LM_MAIN_PRIORITY=20\n"
// Leaves out the terminating zero that sizeof counts.
constexpr u32 kTextLength = sizeof LM_CONFIGURATION_TEXT - 1;

// An edit that changes the length of a configuration line needs this number changed too.
static_assert(kTextLength == 270, "the loader is told the text's exact length");
static_assert(sizeof(LmConfiguration) == 4164, "header and text area");
static_assert(offsetof(LmConfiguration, self) == 0x14, "relocated word");
static_assert(offsetof(LmConfiguration, name) == 0x24, "module name");
static_assert(offsetof(LmConfiguration, text) == 0x44, "text area");

}  // namespace

extern "C" __attribute__((section(".lmcon"), used)) const LmConfiguration lm_configuration = {
    Be32(0x2BAD4ADA),
    Be32(sizeof lm_configuration.text),
    Be32(kTextLength),
    Be32(0),
    Be32(0),
#if LMCON_SELF_RELOCATED
    &lm_configuration,
#else
    {{0, 0, 0, 0}},
#endif
    {},
    "OSE load module",
    LM_CONFIGURATION_TEXT,
};
