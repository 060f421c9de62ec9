// The generator of a systematic Reed-Solomon code over GF(2^m) and the
// table its encoder divides by, built at compile time from the field, the
// first root and the number of parity symbols:
//     g(x) = (x + alpha^first)(x + alpha^(first+1)) ... (x + alpha^(first+roots-1)).
// A code is stated once, in the .cpp that uses it, as
//     constexpr ReedSolomonTables<10, 8> kMyCode =
//         MakeReedSolomonTables<10, 8>(BinaryGaloisField(10, 0x409), 1);
#pragma once

#include "BinaryGaloisField.h"
#include "Types.h"

template <unsigned kBits, unsigned kRoots>
struct ReedSolomonTables {
    static_assert(kBits >= 3 && kBits <= 16, "symbols of 3 to 16 bits");
    static_assert(kRoots >= 1 && kRoots <= 32, "1 to 32 parity symbols");
    static constexpr unsigned kSymbolBits = kBits;
    static constexpr unsigned kParitySymbols = kRoots;

    // g[j] is the coefficient of x^j; g[kRoots] = 1.
    u16 generator[kRoots + 1] = {};
    // times[f][j] = f * g[j] for every field element f: one row per feedback
    // symbol of the division, so a message symbol costs one row of XORs.
    u16 times[u32(1) << kBits][kRoots] = {};
};

template <unsigned kBits, unsigned kRoots>
constexpr ReedSolomonTables<kBits, kRoots> MakeReedSolomonTables(const BinaryGaloisField& field, u32 firstRoot) {
    ReedSolomonTables<kBits, kRoots> tables{};
    u32 g[kRoots + 1] = {1};
    for (unsigned i = 0; i < kRoots; ++i) {
        // g(x) *= (x + root)
        const u32 root = field.AlphaFromIndex(u64(firstRoot) + i);
        g[i + 1] = g[i];
        for (unsigned j = i; j > 0; --j) g[j] = g[j - 1] ^ field.Multiply(g[j], root);
        g[0] = field.Multiply(g[0], root);
    }
    for (unsigned j = 0; j <= kRoots; ++j) tables.generator[j] = u16(g[j]);
    for (u32 f = 0; f < field.Size(); ++f)
        for (unsigned j = 0; j < kRoots; ++j) tables.times[f][j] = u16(field.Multiply(f, g[j]));
    return tables;
}
