#include "NandHammingEcc.h"

#include <cstring>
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

// Word-wise and without data-dependent branches: the sector is taken as
// 64-bit words in blocks of eight words (64 bytes). XOR-ing words keeps the
// bytes in their lanes, so
// - the XOR of every word holds, lane by lane, the XOR of the bytes at each
//   position in a word: folded to one byte it is the XOR of all bytes (the
//   column parities), and the parity of its odd, second-pair and upper-half
//   lanes gives the line parities of byte-index bits 0-2;
// - the XOR of the words at odd, second-pair and upper-half positions of a
//   block gives index bits 3-5, and that of whole blocks by block number
//   the bits above.
// A line parity P1 is the parity of the bytes whose index has the bit set,
// P0 that of the others: P0 = (parity of all data) ^ P1.
namespace {

inline u64 LoadWord(const u8* at) {
    u64 word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

inline u32 Parity64(u64 v) { return u32(__builtin_parityll(v)); }

// Bits 0-3 of `even` and `odd` interleaved: even k to bit 2k, odd k to 2k + 1.
inline u32 Interleave4(u32 even, u32 odd) {
    auto spread = [](u32 x) {
        x = (x | x << 2) & 0x33;
        return (x | x << 1) & 0x55;
    };
    return spread(even & 0xF) | spread(odd & 0xF) << 1;
}

// Lanes of a 64-bit word whose byte index (in memory order) has bit 0, 1 or 2 set.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr u64 kLanes[3] = {0x00FF00FF00FF00FFull, 0x0000FFFF0000FFFFull, 0x00000000FFFFFFFFull};
#else
constexpr u64 kLanes[3] = {0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
#endif

constexpr u32 kBlockBytes = 64;
constexpr u32 kMaxBlockBits = 16;  // sectors up to 4 MB take the word path

}  // namespace

NandHammingEcc::NandHammingEcc(const u8* data, u32 bytes, u32 indexXor) : m_p0(0), m_p1(0) {
    const u32 indexBits = bytes > 1 ? 32 - u32(__builtin_clz(bytes - 1)) : 0;
    const u32 indexMask = indexBits >= 32 ? ~0u : (1u << indexBits) - 1;

    // Physical byte positions p (the code's index is p ^ indexXor).
    u64 all = 0;                  // XOR of every word
    u64 inBlock[3] = {0, 0, 0};   // words at block positions with bit 0, 1, 2 set
    u64 byBlock[kMaxBlockBits] = {};  // blocks whose number has bit m set
    u32 blocks = bytes / kBlockBytes;
    if (blocks > (1u << kMaxBlockBits)) blocks = 0;  // all bytes by the byte path
    const u8* at = data;
    for (u32 block = 0; block < blocks; ++block, at += kBlockBytes) {
        const u64 w0 = LoadWord(at), w1 = LoadWord(at + 8), w2 = LoadWord(at + 16), w3 = LoadWord(at + 24);
        const u64 w4 = LoadWord(at + 32), w5 = LoadWord(at + 40), w6 = LoadWord(at + 48), w7 = LoadWord(at + 56);
        const u64 x13 = w1 ^ w3, x57 = w5 ^ w7, x23 = w2 ^ w3, x67 = w6 ^ w7;
        const u64 upper = w4 ^ w5 ^ x67;
        const u64 sum = w0 ^ w1 ^ x23 ^ upper;
        inBlock[0] ^= x13 ^ x57;
        inBlock[1] ^= x23 ^ x67;
        inBlock[2] ^= upper;
        all ^= sum;
        byBlock[0] ^= sum & (u64(0) - (block & 1));
        byBlock[1] ^= sum & (u64(0) - ((block >> 1) & 1));
        byBlock[2] ^= sum & (u64(0) - ((block >> 2) & 1));
        for (u32 m = 3; (block >> m) != 0; ++m) byBlock[m] ^= sum & (u64(0) - ((block >> m) & 1));
    }

    u64 folded = all ^ (all >> 32);
    folded ^= folded >> 16;
    folded ^= folded >> 8;
    u32 column = u32(folded & 0xFF);  // XOR of all bytes
    u32 oddLines = 0;                 // XOR of the positions of the bytes with odd parity
    for (u32 k = 0; k < 3; ++k) oddLines |= Parity64(all & kLanes[k]) << k;
    for (u32 k = 0; k < 3; ++k) oddLines |= Parity64(inBlock[k]) << (3 + k);
    const u32 blockBits = blocks > 1 ? 32 - u32(__builtin_clz(blocks - 1)) : 0;  // of the highest block number
    for (u32 m = 0; m < blockBits; ++m) oddLines |= Parity64(byBlock[m]) << (6 + m);

    // Bytes after the last whole block.
    for (u32 p = blocks * kBlockBytes; p < bytes; ++p) {
        const u32 v = data[p];
        column ^= v;
        oddLines ^= p & (0u - u32(kParityTable.entry[v] & 1));
    }

    // The column parities are bits 2-7 of the byte's parity entry, P0(0),
    // P1(0), P0(1), ... in turn; bit 0 is the parity of all data bits.
    const u32 entry = kParityTable.entry[column];
    const u32 total = entry & 1;
    oddLines ^= indexXor & (0u - total);  // positions to code indexes
    m_p0 = (entry >> 2 & 1) | (entry >> 3 & 2) | (entry >> 4 & 4);
    m_p1 = (entry >> 3 & 1) | (entry >> 4 & 2) | (entry >> 5 & 4);
    m_p1 |= (oddLines & indexMask) << 3;
    m_p0 |= ((oddLines ^ (0u - total)) & indexMask) << 3;
}

// LP(2j) = P0(3 + j) and LP(2j + 1) = P1(3 + j): bytes 0 and 1 interleave
// P0 and P1 of line bits 3-6 and 7-10; byte 2 those of the column bits, above
// LP17 = P1(11) and LP16 = P0(11).
void NandHammingEcc::Pack3(u8 out[3], bool invert) const {
    const u32 b0 = Interleave4(m_p0 >> 3, m_p1 >> 3);
    const u32 b1 = Interleave4(m_p0 >> 7, m_p1 >> 7);
    const u32 b2 = Interleave4(m_p0 & 7, m_p1 & 7) << 2 | (m_p1 >> 11 & 1) << 1 | (m_p0 >> 11 & 1);
    const u32 flip = invert ? 0xFF : 0x00;
    out[0] = u8(b0 ^ flip);
    out[1] = u8(b1 ^ flip);
    out[2] = u8(b2 ^ flip);
}

void EccGen3(const u8* data, bool invert) { NandHammingEcc(data, 512).Pack3(ecc_gen, invert); }

void make_ecc_512(u8* data) { NandHammingEcc(data, 512, 3).Pack3(ecc_gen, false); }

void EccGen_S(u8* data, u8* out) { NandHammingEcc(data, 512).Pack3(out, true); }

// Four words at a time: each 16-bit lane's even bits (then its odd bits)
// are gathered into its low byte by the usual halving steps.
void stream_split(u16* words, u8* odd, u8* even) {
    const u8* bytes = reinterpret_cast<const u8*>(words);
    for (u32 i = 0; i < 256; i += 4) {
        u64 lanes;  // word i + q in bits 16q..16q+15, each read low byte first
        std::memcpy(&lanes, bytes + 2 * i, sizeof lanes);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        lanes = __builtin_bswap64(lanes);
#endif
        u64 e = lanes & 0x5555555555555555ull;
        u64 o = (lanes >> 1) & 0x5555555555555555ull;
        e = (e | e >> 1) & 0x3333333333333333ull;
        o = (o | o >> 1) & 0x3333333333333333ull;
        e = (e | e >> 2) & 0x0F0F0F0F0F0F0F0Full;
        o = (o | o >> 2) & 0x0F0F0F0F0F0F0F0Full;
        e = (e | e >> 4) & 0x00FF00FF00FF00FFull;
        o = (o | o >> 4) & 0x00FF00FF00FF00FFull;
        for (u32 q = 0; q < 4; ++q) {
            even[i + q] = u8(e >> (16 * q));
            odd[i + q] = u8(o >> (16 * q));
        }
    }
}

void yaffs_ECCCalculate(const u8* a, const u8* b, u8* out) {
    struct Half {
        u32 col = 0, lp = 0, lpp = 0;
    } A, B;
    // The column byte is ByteParityTable of the XOR of all bytes (the table
    // is linear); lp is the XOR of the indexes of the odd-parity bytes, lpp
    // that of their complements: the code's P1 and P0 line parities.
    auto accumulate = [](const u8* data, Half& h) {
        const NandHammingEcc code(data, 256);
        const u32 total = code.P0(0) ^ code.P1(0);
        h.col = total | u32(code.P0(0)) << 2 | u32(code.P1(0)) << 3 | u32(code.P0(1)) << 4 |
                u32(code.P1(1)) << 5 | u32(code.P0(2)) << 6 | u32(code.P1(2)) << 7;
        for (u32 k = 0; k < 8; ++k) {
            h.lp |= u32(code.P1(3 + k)) << k;
            h.lpp |= u32(code.P0(3 + k)) << k;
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
