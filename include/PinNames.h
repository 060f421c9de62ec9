// Programmer pin codes (the signal codes of the device pin table) and levels.
#pragma once

enum PIN_NAME_E {
    PIN_SUPPLY1 = 0x01,
    PIN_GND = 0x03,
    PIN_CE_SHARED = 0x04,  // shares the chip enable's external-pin field
    PIN_CE = 0x08,         // chip enable; switched in the control register on legacy FPGAs
    PIN_WP = 0x0C,         // write protect
    PIN_RB = 0x0F,         // ready/busy
    PIN_EXT_1A = 0x1A,
    PIN_NC = 0x1F,
    PIN_DATA0 = 0x20,  // data bit n is PIN_DATA0 + n
    PIN_FPGA_A0 = 0xA0,  // FPGA control lines 0xA0-0xBF
    PIN_FPGA_CLE = 0xA4,
    PIN_FPGA_ALE = 0xA5,
    PIN_FPGA_WE = 0xA6,
    PIN_FPGA_RE = 0xA7,
    PIN_FPGA_SE = 0xA9,
    PIN_FPGA_BF = 0xBF,
    PIN_EXT_E1 = 0xE1,
    PIN_EXT_E2 = 0xE2,
    PIN_EXT_E3 = 0xE3,
    PIN_EXT_E4 = 0xE4,
};

enum PIN_LEVEL_E { PIN_LOW = 0, PIN_HIGH = 1 };
