// The load-module configuration the host's loader reads from section .lmcon:
// a header of big-endian 32-bit words, the module's name and the text area
// with the loader's configuration lines.
#pragma once

#include "Types.h"

struct LmConfiguration;

// On the 32-bit big-endian board the word at 0x14 is the section's own
// address, put there by the linker. A 64-bit or little-endian PC cannot hold
// it as that word, so there it stays 0.
#if __SIZEOF_POINTER__ == 4 && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define LMCON_SELF_RELOCATED 1
typedef const LmConfiguration* LmConfigurationSelf;
#else
#define LMCON_SELF_RELOCATED 0
struct LmConfigurationSelf {
    u8 zero[4];
};
#endif

struct LmBeWord {
    u8 bytes[4];
};

struct LmConfiguration {
    LmBeWord magic;            // 0x00
    LmBeWord textAreaSize;     // 0x04
    LmBeWord textLength;       // 0x08, final line feed included
    LmBeWord reserved0;        // 0x0C
    LmBeWord reserved1;        // 0x10
    LmConfigurationSelf self;  // 0x14
    u8 reserved2[12];          // 0x18
    char name[32];             // 0x24
    char text[0x1000];         // 0x44
};

extern "C" const LmConfiguration lm_configuration;
