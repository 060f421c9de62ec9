// The Reed-Solomon encoder: the generator against its published
// coefficients, the sector code's worked vectors, and every feed and packing
// against a division written from the definition (symbol-by-symbol long
// division with a bit-serial field product).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ReedSolomonEcc10.h"
#include "ReedSolomonEncoder.h"

namespace {

typedef std::vector<u8> Bytes;

// A GF(2^9) code of the same form, as a later layout states one.
constexpr ReedSolomonTables<9, 8> kGf9R8 = MakeReedSolomonTables<9, 8>(BinaryGaloisField(9, 0x211), 1);
// Roots from alpha^0, six symbols.
constexpr ReedSolomonTables<10, 6> kGf10R6From0 = MakeReedSolomonTables<10, 6>(BinaryGaloisField(10, 0x409), 0);

Bytes Sector(u8 fill) { return Bytes(512, fill); }

Bytes Ecc10(const Bytes& data) {
    Bytes out(10, 0xA5);
    ReedSolomonEcc10::Encode(data.data(), out.data(), u32(data.size()));
    return out;
}

// Reference: the message as symbols, highest coefficient first; long
// division of m(x) x^R by a generator multiplied out root by root.
std::vector<u32> ReferenceRemainder(const BinaryGaloisField& f, u32 firstRoot, unsigned roots,
                                    const std::vector<u32>& symbols) {
    std::vector<u32> g(roots + 1, 0);
    g[0] = 1;
    for (unsigned i = 0; i < roots; ++i) {
        std::vector<u32> next(roots + 1, 0);
        const u32 root = f.AlphaFromIndex(firstRoot + i);
        for (unsigned j = 0; j <= i; ++j) {
            next[j + 1] ^= g[j];
            next[j] ^= f.Multiply(g[j], root);
        }
        g = next;
    }
    std::vector<u32> s(symbols.size() + roots, 0);  // s[k] = coefficient of x^k
    for (size_t i = 0; i < symbols.size(); ++i) s[roots + symbols.size() - 1 - i] = symbols[i];
    for (size_t j = s.size() - 1; j >= roots; --j) {
        const u32 lead = s[j];
        if (!lead) continue;
        for (unsigned m = 0; m <= roots; ++m) s[j - roots + m] ^= f.Multiply(lead, g[m]);
    }
    return std::vector<u32>(s.begin(), s.begin() + roots);
}

std::vector<u32> PackedSymbols(const Bytes& data, unsigned bits) {
    std::vector<u32> out;
    u32 acc = 0;
    unsigned held = 0;
    for (u8 b : data)
        for (unsigned i = 0; i < 8; ++i) {
            acc |= u32((b >> i) & 1) << held;
            if (++held == bits) out.push_back(acc), acc = 0, held = 0;
        }
    if (held) out.push_back(acc);
    return out;
}

Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (auto& b : out) b = u8(random());
    return out;
}

TEST(ReedSolomonEcc10, GeneratorIsTheProductOfRootsOneToEight) {
    const u16 expected[9] = {836, 587, 58, 928, 663, 323, 51, 510, 1};
    for (int j = 0; j <= 8; ++j) EXPECT_EQ(kReedSolomonGf10R8.generator[j], expected[j]) << j;
}

TEST(ReedSolomonEcc10, WorkedVectors) {
    Bytes last = Sector(0);
    last[511] = 0x01;
    const struct {
        Bytes data;
        Bytes parity;
    } cases[] = {
        {Sector(0x00), Bytes(10, 0x00)},
        {Sector(0xFF), {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}},
        {last, {0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ecc10(c.data), c.parity);
}

TEST(ReedSolomonEcc10, IsLinear) {
    const Bytes a = RandomBytes(512, 1), b = RandomBytes(512, 2);
    Bytes sum(512);
    for (int i = 0; i < 512; ++i) sum[i] = u8(a[i] ^ b[i]);
    const Bytes pa = Ecc10(a), pb = Ecc10(b), ps = Ecc10(sum);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ps[i], u8(pa[i] ^ pb[i]));
}

TEST(ReedSolomonEcc10, CheckFailsOnAnySingleChangedByte) {
    Bytes data = RandomBytes(512, 3);
    const Bytes parity = Ecc10(data);
    EXPECT_TRUE(ReedSolomonEcc10::Check(data.data(), parity.data()));
    for (int i = 0; i < 512; i += 37) {
        for (u8 flip : {u8(0x01), u8(0x80), u8(0xFF)}) {
            data[i] ^= flip;
            EXPECT_FALSE(ReedSolomonEcc10::Check(data.data(), parity.data())) << i;
            data[i] ^= flip;
        }
    }
}

TEST(ReedSolomonEncoder, MatchesTheDefinitionForEachFieldFeedAndPacking) {
    const BinaryGaloisField gf10(10, 0x409), gf9(9, 0x211);
    const Bytes data = RandomBytes(520, 4);
    struct Case {
        const char* name;
        std::vector<u32> expected;
        std::vector<u16> actual;
    };
    std::vector<Case> cases;
    {
        std::vector<u16> p(8);
        ReedSolomon::Remainder(kReedSolomonGf10R8, data.data(), 512, ReedSolomon::Feed::Bytes, p.data());
        cases.push_back({"gf10 bytes", ReferenceRemainder(gf10, 1, 8, std::vector<u32>(data.begin(), data.begin() + 512)), p});
    }
    {
        std::vector<u16> p(6);
        ReedSolomon::Remainder(kGf10R6From0, data.data(), 520, ReedSolomon::Feed::Bytes, p.data());
        cases.push_back({"gf10 from alpha^0", ReferenceRemainder(gf10, 0, 6, std::vector<u32>(data.begin(), data.end())), p});
    }
    {
        std::vector<u16> p(8);
        ReedSolomon::Remainder(kGf9R8, data.data(), 515, ReedSolomon::Feed::PackedBit0First, p.data());
        cases.push_back({"gf9 packed", ReferenceRemainder(gf9, 1, 8, PackedSymbols(Bytes(data.begin(), data.begin() + 515), 9)), p});
    }
    for (const auto& c : cases) {
        ASSERT_EQ(c.expected.size(), c.actual.size()) << c.name;
        for (size_t j = 0; j < c.expected.size(); ++j) EXPECT_EQ(c.actual[j], c.expected[j]) << c.name << " P" << j;
    }
}

TEST(ReedSolomonEncoder, PackingsPlaceEachSymbolBit) {
    const u16 p[3] = {0x1FF, 0x001, 0x100};  // three 9-bit symbols: 27 bits, four bytes
    const struct {
        ReedSolomon::Packing packing;
        Bytes expected;
    } cases[] = {
        // P0 bits 0-8, P1 bits 9-17, P2 bits 18-26, bit 0 of byte 0 first
        {ReedSolomon::kLowFirstBit0, {0xFF, 0x03, 0x00, 0x04}},
        // P2, P1, P0, each from its bit 8, bit 7 of byte 0 first
        {ReedSolomon::kHighFirstBit7, {0x80, 0x00, 0x7F, 0xE0}},
    };
    for (const auto& c : cases) {
        Bytes out(4, 0xA5);
        ReedSolomon::Pack(p, 9, 3, c.packing, out.data());
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
