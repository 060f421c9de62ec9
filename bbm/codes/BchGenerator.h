// The generator polynomial of a binary BCH code, and the byte-step tables
// BchEncoder divides by. Both are built at compile time, so a code's tables
// are constant data: a code is stated once, in the .cpp of the code that
// uses it, as
//
//     extern const BchTables<2> kMyCodeTables;                   // header
//     constexpr BchTables<2> kMyCodeTables =                     // .cpp
//         MakeBchTables<2>(BchGenerator::FromField(13, 0x201B, 8));
//
// or, for a generator that is not the plain BCH one (a product with x + 1,
// a generator taken from a data sheet), BchGenerator::FromHex("3CF650C4FC8BFD").
#pragma once

#include "Types.h"

// g(x) as a number: bit j of the 256-bit value `bits` (bits[0] holds x^0 to
// x^63) is the coefficient of x^j.
struct BchGenerator {
    static constexpr unsigned kMaxDegree = 255;

    unsigned degree = 0;
    u64 bits[4] = {};

    constexpr bool Coefficient(unsigned j) const { return (bits[j / 64] >> (j % 64)) & 1; }

    // The least common multiple of the minimal polynomials of alpha^1 ..
    // alpha^(2t) over GF(2^m), alpha a root of the primitive `fieldPoly`
    // (bit j = coefficient of x^j, bit m set). Degree m*t for every code in
    // use; 0 when the product would not fit 255 bits.
    static constexpr BchGenerator FromField(unsigned m, u32 fieldPoly, unsigned t);
    // A generator written in hexadecimal, highest coefficient first.
    static constexpr BchGenerator FromHex(const char* hex);

private:
    constexpr void MultiplyBy(const u64 factor[4], unsigned factorDegree);
};

namespace bch_detail {

constexpr u32 GfMultiply(u32 a, u32 b, unsigned m, u32 fieldPoly) {
    u32 product = 0;
    for (unsigned i = 0; i < m; ++i) {
        if ((b >> i) & 1) product ^= a;
        a <<= 1;
        if ((a >> m) & 1) a ^= fieldPoly;
    }
    return product;
}

constexpr u32 GfPowerOfAlpha(u64 exponent, unsigned m, u32 fieldPoly) {
    u32 result = 1, base = 2;
    for (; exponent; exponent >>= 1) {
        if (exponent & 1) result = GfMultiply(result, base, m, fieldPoly);
        base = GfMultiply(base, base, m, fieldPoly);
    }
    return result;
}

constexpr int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace bch_detail

constexpr void BchGenerator::MultiplyBy(const u64 factor[4], unsigned factorDegree) {
    u64 product[4] = {};
    for (unsigned j = 0; j <= factorDegree; ++j) {
        if (!((factor[j / 64] >> (j % 64)) & 1)) continue;
        // product ^= bits << j
        for (int w = 3; w >= 0; --w) {
            const int from = w - int(j / 64);
            const unsigned shift = j % 64;
            u64 v = 0;
            if (from >= 0) v = bits[from] << shift;
            if (shift && from - 1 >= 0) v |= bits[from - 1] >> (64 - shift);
            product[w] ^= v;
        }
    }
    for (int w = 0; w < 4; ++w) bits[w] = product[w];
    degree += factorDegree;
}

constexpr BchGenerator BchGenerator::FromField(unsigned m, u32 fieldPoly, unsigned t) {
    BchGenerator g;
    g.bits[0] = 1;
    const u64 n = (u64(1) << m) - 1;
    bool covered[2 * 64 + 2] = {};  // exponents 1 .. 2t already roots (t <= 64)
    if (t == 0 || t > 64 || m < 2 || m > 16) return BchGenerator{};
    for (unsigned i = 1; i <= 2 * t; ++i) {
        if (covered[i]) continue;
        // The coset {i, 2i, 4i, ...} mod 2^m - 1 and its minimal polynomial.
        u32 minimal[17] = {1};  // coefficients in GF(2^m), lowest first
        unsigned size = 0;
        u64 e = i;
        do {
            if (e <= 2 * t) covered[e] = true;
            const u32 root = bch_detail::GfPowerOfAlpha(e, m, fieldPoly);
            // minimal *= (x + root)
            for (unsigned k = size + 1; k > 0; --k)
                minimal[k] = minimal[k - 1] ^ bch_detail::GfMultiply(minimal[k], root, m, fieldPoly);
            minimal[0] = bch_detail::GfMultiply(minimal[0], root, m, fieldPoly);
            ++size;
            e = (e * 2) % n;
        } while (e != i && size < 16);
        u64 factor[4] = {};
        for (unsigned k = 0; k <= size; ++k)
            if (minimal[k] & 1) factor[0] |= u64(1) << k;
        if (g.degree + size > kMaxDegree) return BchGenerator{};
        g.MultiplyBy(factor, size);
    }
    return g;
}

constexpr BchGenerator BchGenerator::FromHex(const char* hex) {
    BchGenerator g;
    unsigned digits = 0;
    while (bch_detail::HexDigit(hex[digits]) >= 0) ++digits;
    if (digits == 0 || digits > 64) return g;
    for (unsigned d = 0; d < digits; ++d) {
        const unsigned position = (digits - 1 - d) * 4;
        g.bits[position / 64] |= u64(bch_detail::HexDigit(hex[d])) << (position % 64);
    }
    for (unsigned j = 256; j-- > 0;)
        if (g.Coefficient(j)) {
            g.degree = j;
            break;
        }
    return g;
}

// The remainders BchEncoder adds per message byte. The register holds the
// remainder left-aligned in kWords 64-bit words, word 0 most significant:
// its top bit is the coefficient of x^(degree - 1). slice[k][w][v] is word w
// of the register contribution of byte value v at the top of the register
// after 8 (k + 1) shifts, so eight slices fold eight message bytes in one
// step. Each word has a plane of its own, so one scaled byte index reaches
// every word of an entry whatever kWords is.
template <unsigned kWords, unsigned kSlices = 8>
struct BchTables {
    static_assert(kWords >= 1 && kWords <= 4, "a remainder of 1 to 256 bits");
    static_assert(kSlices == 1 || kSlices == 8, "one byte or eight bytes a step");
    unsigned degree = 0;
    u64 topAligned[kWords] = {};  // g(x) without x^degree, left-aligned
    u64 slice[kSlices][kWords][256] = {};
};

namespace bch_detail {

template <unsigned kWords>
constexpr void ShiftLeftOneBit(u64 (&r)[kWords], const u64 (&g)[kWords]) {
    const bool feedback = r[0] >> 63;
    for (unsigned w = 0; w + 1 < kWords; ++w) r[w] = r[w] << 1 | r[w + 1] >> 63;
    r[kWords - 1] <<= 1;
    if (feedback)
        for (unsigned w = 0; w < kWords; ++w) r[w] ^= g[w];
}

}  // namespace bch_detail

// The tables of `g`; degree 0 when g does not fit kWords words (a code
// whose tables are stated wrong then fails its own build-time check).
template <unsigned kWords, unsigned kSlices = 8>
constexpr BchTables<kWords, kSlices> MakeBchTables(const BchGenerator& g) {
    BchTables<kWords, kSlices> t;
    if (g.degree == 0 || g.degree > 64 * kWords || (kWords > 1 && g.degree <= 64 * (kWords - 1))) return t;
    t.degree = g.degree;
    // Coefficient of x^(degree - 1 - p) at register bit p (from the top).
    for (unsigned p = 0; p < g.degree; ++p)
        if (g.Coefficient(g.degree - 1 - p)) t.topAligned[p / 64] |= u64(1) << (63 - p % 64);
    for (unsigned v = 0; v < 256; ++v) {
        u64 r[kWords] = {};
        r[0] = u64(v) << 56;
        for (unsigned k = 0; k < kSlices; ++k) {
            for (int bit = 0; bit < 8; ++bit) bch_detail::ShiftLeftOneBit<kWords>(r, t.topAligned);
            for (unsigned w = 0; w < kWords; ++w) t.slice[k][w][v] = r[w];
        }
    }
    return t;
}
