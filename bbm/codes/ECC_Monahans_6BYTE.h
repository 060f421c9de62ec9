// The six check bytes of a 512-byte sector that the boot-ROM family and the
// file-system header pages of a Marvell-style controller carry: the sector
// is taken as 256 16-bit words, the even-numbered and the odd-numbered bits
// of the words form two bit streams of one byte per word, each stream gets
// the line and column parity code of a 256-byte sector (NandHammingEcc), and
// the two codes are interleaved bit by bit into a 48-bit number stored low
// byte first:
//   bit 2j = parity j of the even stream, bit 2j + 1 = the same of the odd one,
//   j = n for P0(n), j = 11 + n for P1(n) (n = 0..10); bits 44-47 are zero.
// Nothing is inverted: all-zero and all-one sectors give six zero bytes.
#pragma once

#include "Types.h"

// Reads exactly 512 bytes of `data` (unchanged), writes ecc[0..5]. `mode`
// is the device word width in bytes: 2 takes the first byte of each pair as
// the word's high byte, any other value (1) the second.
void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 mode);
