// The field GF(2^m) in polynomial basis, for m up to 16, as compile-time
// arithmetic: elements are the polynomials of degree below m over GF(2),
// `polynomial` is the field polynomial with its leading term (bit m set), and
// the element x (2) is primitive. The Reed-Solomon tables are built from it
// once, at compile time, so no code runs it per sector.
#pragma once

#include "Types.h"

class BinaryGaloisField {
public:
    constexpr BinaryGaloisField(unsigned bits, u32 polynomial) : m_bits(bits), m_polynomial(polynomial) {}

    constexpr unsigned Bits() const { return m_bits; }
    constexpr u32 Size() const { return u32(1) << m_bits; }
    // The multiplicative group's order, 2^m - 1.
    constexpr u32 Order() const { return Size() - 1; }

    // The carry-less product, reduced modulo the field polynomial.
    constexpr u32 Multiply(u32 a, u32 b) const {
        u32 product = 0;
        for (unsigned i = 0; i < m_bits; ++i) {
            if ((b >> i) & 1) product ^= a;
            a <<= 1;
            if ((a >> m_bits) & 1) a ^= m_polynomial;
        }
        return product;
    }

    // alpha^i, i taken modulo the group order.
    constexpr u32 AlphaFromIndex(u64 i) const {
        u32 result = 1, base = 2;
        for (u64 e = i % Order(); e; e >>= 1) {
            if (e & 1) result = Multiply(result, base);
            base = Multiply(base, base);
        }
        return result;
    }

private:
    unsigned m_bits;
    u32 m_polynomial;
};
