#include "ReedSolomonEncoder.h"

namespace ReedSolomon {

void Pack(const u16* parity, unsigned bits, unsigned roots, const Packing& packing, u8* out) {
    const u32 bytes = ParityBytes(bits, roots);
    for (u32 i = 0; i < bytes; ++i) out[i] = 0;
    u32 position = 0;  // bit index in the output string
    for (unsigned k = 0; k < roots; ++k) {
        const u16 symbol = parity[packing.lowSymbolFirst ? k : roots - 1 - k];
        for (unsigned b = 0; b < bits; ++b, ++position) {
            const unsigned bit = packing.bit0First ? b : bits - 1 - b;
            if (!((symbol >> bit) & 1)) continue;
            const u32 byte = position / 8, inByte = position % 8;
            out[byte] = u8(out[byte] | (1u << (packing.bit0First ? inByte : 7 - inByte)));
        }
    }
}

}  // namespace ReedSolomon
