#include "NandHammingEcc.h"

#include <initializer_list>

namespace {

constexpr bool Parity8(u32 v) {
    v &= 0xFF;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1;
}

constexpr u8 ByteParityEntry(u32 v) {
    return u8(Parity8(v) << 0 | Parity8(v & 0x55) << 2 | Parity8(v & 0xAA) << 3 | Parity8(v & 0x33) << 4 |
              Parity8(v & 0xCC) << 5 | Parity8(v & 0x0F) << 6 | Parity8(v & 0xF0) << 7);
}

struct ParityTable {
    u8 entry[256];
    constexpr ParityTable() : entry() {
        for (u32 v = 0; v < 256; ++v) entry[v] = ByteParityEntry(v);
    }
};

constexpr ParityTable kParityTable;

// Bit address bits that select a bit within a byte: each selects one half of
// the bit positions (bit k of the position set / clear).
constexpr u8 kColumnHalf1[3] = {0xAA, 0xCC, 0xF0};

// Packs eight bits, the first into the most significant position.
u8 Bits8(std::initializer_list<bool> bits) {
    u8 byte = 0;
    for (bool bit : bits) byte = u8(byte << 1 | (bit ? 1 : 0));
    return byte;
}

bool Bit(u32 value, u32 k) { return (value >> k) & 1; }

}  // namespace

u8 ecc_gen[3];

const u8 (&ByteParityTable)[256] = kParityTable.entry;

NandHammingEcc::NandHammingEcc(const u8* data, u32 bytes, u32 indexXor) : m_p0(0), m_p1(0) {
    u32 column = 0;   // XOR of all bytes: the parity of each bit position
    u32 oddLines = 0; // XOR of the indexes of the bytes with odd parity
    u32 evenLines = 0;  // XOR of their complemented indexes
    for (u32 i = 0; i < bytes; ++i) {
        u8 v = data[i ^ indexXor];
        column ^= v;
        if (kParityTable.entry[v] & 1) {
            oddLines ^= i;
            evenLines ^= ~i;
        }
    }
    for (u32 k = 0; k < 3; ++k) {
        m_p1 |= u32(Parity8(column & kColumnHalf1[k])) << k;
        m_p0 |= u32(Parity8(column & (0xFFu ^ kColumnHalf1[k]))) << k;
    }
    u32 indexBits = 0;
    while ((1u << indexBits) < bytes) ++indexBits;
    u32 indexMask = (1u << indexBits) - 1;
    m_p1 |= (oddLines & indexMask) << 3;
    m_p0 |= (evenLines & indexMask) << 3;
}

void NandHammingEcc::Pack3(u8 out[3], bool invert) const {
    u8 b0 = 0, b1 = 0;
    for (u32 n = 0; n < 8; ++n) {
        b0 |= u8(LP(n) << n);
        b1 |= u8(LP(8 + n) << n);
    }
    u8 b2 = Bits8({CP(5), CP(4), CP(3), CP(2), CP(1), CP(0), LP(17), LP(16)});
    u8 flip = invert ? 0xFF : 0x00;
    out[0] = b0 ^ flip;
    out[1] = b1 ^ flip;
    out[2] = b2 ^ flip;
}

void EccGen3(const u8* data, bool invert) { NandHammingEcc(data, 512).Pack3(ecc_gen, invert); }

void make_ecc_512(u8* data) { NandHammingEcc(data, 512, 3).Pack3(ecc_gen, false); }

void EccGen_S(u8* data, u8* out) { NandHammingEcc(data, 512).Pack3(out, true); }

void stream_split(u16* words, u8* odd, u8* even) {
    const u8* bytes = reinterpret_cast<const u8*>(words);
    for (u32 i = 0; i < 256; ++i) {
        u32 w = u32(bytes[2 * i]) | u32(bytes[2 * i + 1]) << 8;
        u8 o = 0, e = 0;
        for (int bit = 7; bit >= 0; --bit) {
            o = u8(o << 1 | Bit(w, 2 * bit + 1));
            e = u8(e << 1 | Bit(w, 2 * bit));
        }
        odd[i] = o;
        even[i] = e;
    }
}

void yaffs_ECCCalculate(const u8* a, const u8* b, u8* out) {
    struct Half {
        u32 col = 0, lp = 0, lpp = 0;
    } A, B;
    auto accumulate = [](const u8* data, Half& h) {
        for (u32 i = 0; i < 256; ++i) {
            u8 entry = ByteParityTable[data[i]];
            h.col ^= entry;
            if (entry & 1) {
                h.lp ^= i;
                h.lpp ^= 255 - i;
            }
        }
    };
    accumulate(a, A);
    accumulate(b, B);
    for (u32 i = 0; i < 8; ++i) out[i] = 0xFF;
    out[14] = out[15] = 0xFF;
    out[8] = Bits8({Bit(A.lpp, 4), Bit(B.lpp, 4), Bit(A.lpp, 3), Bit(B.lpp, 3), Bit(A.lpp, 2), Bit(B.lpp, 2),
                    Bit(A.lpp, 1), Bit(B.lpp, 1)});
    out[9] = Bits8({Bit(A.lpp, 0), Bit(B.lpp, 0), Bit(A.col, 6), Bit(B.col, 6), Bit(A.col, 4), Bit(B.col, 4),
                    Bit(A.col, 2), Bit(B.col, 2)});
    out[10] = Bits8({Bit(A.lp, 1), Bit(B.lp, 1), Bit(A.lp, 0), Bit(B.lp, 0), Bit(A.col, 7), Bit(B.col, 7),
                     Bit(A.col, 5), Bit(B.col, 5)});
    out[11] = Bits8({Bit(A.col, 3), Bit(B.col, 3), Bit(A.lpp, 7), Bit(B.lpp, 7), Bit(A.lpp, 6), Bit(B.lpp, 6),
                     Bit(A.lpp, 5), Bit(B.lpp, 5)});
    out[12] = Bits8({false, false, false, false, Bit(A.lp, 7), Bit(B.lp, 7), Bit(A.lp, 6), Bit(B.lp, 6)});
    out[13] = Bits8({Bit(A.lp, 5), Bit(B.lp, 5), Bit(A.lp, 4), Bit(B.lp, 4), Bit(A.lp, 3), Bit(B.lp, 3),
                     Bit(A.lp, 2), Bit(B.lp, 2)});
}

void EccGen_IMI6B(u16* words, u8* out) {
    u8 odd[256], even[256];
    stream_split(words, odd, even);
    yaffs_ECCCalculate(odd, even, out);
}
