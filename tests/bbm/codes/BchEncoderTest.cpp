// The BCH encoder: generators against the published polynomials, parity
// against the worked vectors of each code in use, and every transform, bit
// order and packing against a bit-serial division written from the
// definition.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BchCodes.h"
#include "BchEncoder.h"
#include "Monahans_BCH.h"

namespace {

typedef std::vector<u8> Bytes;

// Codes that later layouts state for themselves; here as the tests need them.
constexpr BchTables<1> kGf14T4 = MakeBchTables<1>(BchGenerator::FromField(14, 0x5803, 4));
constexpr BchTables<4> kGf15T16 = MakeBchTables<4>(BchGenerator::FromField(15, 0x8003, 16));
constexpr BchTables<1> kGf13AltT4 = MakeBchTables<1>(BchGenerator::FromField(13, 0x2E91, 4));
constexpr BchTables<4, 1> kGf15T16Small = MakeBchTables<4, 1>(BchGenerator::FromField(15, 0x8003, 16));

Bytes Hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size() + 1; i += 3) out.push_back(u8(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }

template <unsigned W, unsigned S>
Bytes Parity(const BchTables<W, S>& tables, const Bytes& data, u8 transform = BchEncoder::None,
             BchEncoder::BitOrder order = BchEncoder::MsbFirst,
             const BchEncoder::Packing& packing = BchEncoder::kHighFirstMsb) {
    BchEncoder encoder(tables);
    encoder.Feed(data.data(), u32(data.size()), transform, order);
    Bytes out(encoder.ParityBytes(packing), 0xA5);
    encoder.Finish(out.data(), packing);
    return out;
}

// ------------------------------------------------------------ generators

struct GeneratorCase {
    const char* name;
    BchGenerator generator;
    const char* hex;
};

// The x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1 field's t = 4 code,
// given by its terms.
std::string HexOfTerms(std::initializer_list<unsigned> terms) {
    u64 v = 0;
    for (unsigned t : terms) v |= u64(1) << t;
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
    return text;
}

TEST(BchGenerator, FromFieldGivesThePublishedGenerators) {
    const std::string altField =
        HexOfTerms({52, 34, 33, 28, 27, 25, 24, 20, 19, 16, 15, 14, 13, 9, 7, 6, 5, 3, 0});
    const GeneratorCase cases[] = {
        {"GF(2^13) t=4", BchGenerator::FromField(13, 0x201B, 4), "14523043AB86AB"},
        {"GF(2^13) t=8", BchGenerator::FromField(13, 0x201B, 8), "115F914E07B0C138741C5C4FB23"},
        {"GF(2^13) t=12", BchGenerator::FromField(13, 0x201B, 12), "1E4873256115A56784A6940A4C6E6D7E1205E051"},
        {"GF(2^13) x^13+x^11+.. t=4", BchGenerator::FromField(13, 0x2E91, 4), "1381A10BDA2D8F"},
        {"GF(2^14) t=4", BchGenerator::FromField(14, 0x5803, 4), "1B98B3A06375B75"},
        {"GF(2^13) x^13+x^10+.. t=4", BchGenerator::FromField(13, 0x25AF, 4), altField.c_str()},
    };
    for (const auto& c : cases) {
        const BchGenerator expected = BchGenerator::FromHex(c.hex);
        EXPECT_EQ(c.generator.degree, expected.degree) << c.name;
        for (int w = 0; w < 4; ++w) EXPECT_EQ(c.generator.bits[w], expected.bits[w]) << c.name << " word " << w;
    }
    EXPECT_EQ(BchGenerator::FromField(15, 0x8003, 16).degree, 240u);
}

TEST(BchGenerator, TheProductWithXPlusOneIsStatedAsHex) {
    // (x + 1) g(x) of the t = 4 code: a generator no field rule gives.
    const BchGenerator g = BchGenerator::FromHex("3CF650C4FC8BFD");
    const u64 product = (0x14523043AB86ABull << 1) ^ 0x14523043AB86ABull;
    EXPECT_EQ(g.degree, 53u);
    EXPECT_EQ(g.bits[0], product);
}

// ------------------------------------------------------------ worked vectors

TEST(BchEncoder, WorkedVectorsOfEachCode) {
    Bytes lastBit = Zeros(512);
    lastBit[511] = 0x01;
    Bytes abc521 = Zeros(521);
    abc521[0] = 'a', abc521[1] = 'b', abc521[2] = 'c';
    Bytes zeroSectorErasedSpare = Zeros(512);
    zeroSectorErasedSpare.resize(521, 0xFF);
    Bytes last01 = Zeros(512);
    last01[511] = 0x01;

    struct Case {
        const char* name;
        Bytes got;
        const char* expected;
    } cases[] = {
        {"t=8 bit 0 of byte 511", Parity(kBchGf13T8, lastBit), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"},
        {"t=8 zeros", Parity(kBchGf13T8, Zeros(512)), "00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"GF(2^13) alt field, 512 x FF", Parity(kGf13AltT4, Bytes(512, 0xFF)), "E6 AB A8 AE 6F 98 90"},
        {"GF(2^13) alt field, last byte 01", Parity(kGf13AltT4, last01), "38 1A 10 BD A2 D8 F0"},
        {"GF(2^14) zero sector, erased spare", Parity(kGf14T4, zeroSectorErasedSpare), "EE 94 23 4B A3 78 19"},
        {"GF(2^14) 521 x FF", Parity(kGf14T4, Bytes(521, 0xFF)), "5A 5C A9 0D 3F 49 C0"},
        {"GF(2^14) abc", Parity(kGf14T4, abc521), "48 E3 58 4A CB 6A 19"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, Hex(c.expected)) << c.name;
}

TEST(BchEncoder, SectorWithSwappedWordsAndReversedSpareBitZeroFirst) {
    // 512 data bytes with each 16-bit word exchanged, then the three spare
    // bytes in reverse order, every byte bit 0 first; parity least
    // significant first: spare 80 00 00 puts a one at x^0 of the message.
    const u8 spare[3] = {0x80, 0x00, 0x00};
    const u8 reversedSpare[3] = {spare[2], spare[1], spare[0]};
    const Bytes data = Zeros(512);
    BchEncoder encoder(kBchGf13T8);
    encoder.Feed(data.data(), 512, BchEncoder::Swap16, BchEncoder::LsbFirst);
    encoder.Feed(reversedSpare, 3, BchEncoder::None, BchEncoder::LsbFirst);
    Bytes out(13);
    encoder.Finish(out.data(), BchEncoder::kLowFirstLsb);
    EXPECT_EQ(out, Hex("23 FB C4 C5 41 87 13 0C 7B E0 14 F9 15"));
}

// The boot ROM code: bytes fed bit 0 first, remainder from x^0 up, bit 7
// first in each byte.
const BchEncoder::Packing kLowFirstMsb{false, true, 0, false};

TEST(BchEncoder, SixteenBitCodeOverGf15) {
    Bytes lowest = Zeros(2080), highest = Zeros(2080);
    lowest[2079] = 0x80;
    highest[0] = 0x01;
    struct Case {
        const char* name;
        Bytes data;
        const char* expected;
    } cases[] = {
        {"all FF", Bytes(2080, 0xFF),
         "FC 87 5C 7F 5D A4 ED 53 9F 01 99 E8 14 12 E8 CF D7 1B 5D 58 12 3E F8 C1 6F 6C BE 08 C4 ED"},
        {"x^0 only", lowest,
         "82 EE 77 97 CF 6D C8 54 4C 7D 37 CF D4 0F 47 56 FC E6 FD 5F 88 D7 6F F6 DA C2 11 FA 52 62"},
        {"highest power only", highest,
         "00 55 0B AE 78 36 A7 5C 39 F8 C5 A7 94 29 B7 FD 80 E0 1D 57 27 ED D6 AE 04 31 E1 ED E9 F3"},
        {"zeros", Zeros(2080), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parity(kGf15T16, c.data, BchEncoder::None, BchEncoder::LsbFirst, kLowFirstMsb), Hex(c.expected))
            << c.name;
        EXPECT_EQ(Parity(kGf15T16Small, c.data, BchEncoder::None, BchEncoder::LsbFirst, kLowFirstMsb),
                  Hex(c.expected))
            << c.name << " (one byte a step)";
    }
}

// The controller form: 16-bit words read low byte first and complemented,
// parity complemented and padded with ones, then each 16-bit word of the
// field stored low byte first.
Bytes ControllerField(const Bytes& sector, bool eightBit) {
    const BchEncoder::Packing complemented{true, true, 0, true};
    Bytes field = eightBit ? Parity(kBchGf13T8, sector, BchEncoder::Swap16 | BchEncoder::Complement,
                                    BchEncoder::MsbFirst, complemented)
                           : Parity(kBchGf13T4, sector, BchEncoder::Swap16 | BchEncoder::Complement,
                                    BchEncoder::MsbFirst, complemented);
    field.push_back(0xFF);
    for (size_t i = 0; i + 1 < field.size(); i += 2) std::swap(field[i], field[i + 1]);
    return field;
}

TEST(BchEncoder, ComplementedControllerForms) {
    EXPECT_EQ(ControllerField(Zeros(524), true), Hex("34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D"));
    EXPECT_EQ(ControllerField(Zeros(520), false), Hex("FB 9B 27 E6 89 1E FF CF"));
    EXPECT_EQ(ControllerField(Bytes(524, 0xFF), true), Bytes(14, 0xFF));
    EXPECT_EQ(ControllerField(Bytes(520, 0xFF), false), Bytes(8, 0xFF));
}

TEST(BchEncoder, LeadingZeroBitsComeBeforeTheRemainder) {
    // t = 4 in a 7-byte field: 4 zero bits, then the 52 remainder bits.
    Bytes data(512);
    std::mt19937 random(7);
    for (auto& b : data) b = u8(random());
    BchEncoder plain(kBchGf13T4);
    plain.Feed(data.data(), 512);
    plain.FeedZeroBits(4);
    Bytes unpadded(7), padded(7);
    plain.Finish(unpadded.data());
    plain.Finish(padded.data(), BchEncoder::Packing{true, true, 4, false});
    EXPECT_EQ(padded[0] >> 4, 0);
    u64 a = 0, b = 0;
    for (int i = 0; i < 7; ++i) a = a << 8 | unpadded[i], b = b << 8 | padded[i];
    EXPECT_EQ(a >> 4, b);
}

// ------------------------------------------------------------ against the definition

// The bit-serial divider of the definition, over the generator's own
// coefficients, with the message transform and packing spelt out per bit.
Bytes ReferenceParity(const BchGenerator& g, const Bytes& data, u8 transform, bool lsbFirst,
                      const BchEncoder::Packing& packing, u32 zeroBits) {
    const u32 group = (transform & BchEncoder::Reverse32) ? 4 : (transform & BchEncoder::Swap16) ? 2 : 1;
    std::vector<bool> bits;
    for (size_t i = 0; i < data.size(); ++i) {
        size_t begin = i / group * group, from = i;
        if (begin + group <= data.size()) from = begin + (group - 1 - (i - begin));
        u8 v = data[from];
        if (transform & BchEncoder::Complement) v = u8(~v);
        for (int k = 0; k < 8; ++k) bits.push_back((v >> (lsbFirst ? k : 7 - k)) & 1);
    }
    bits.insert(bits.end(), zeroBits, false);
    std::vector<bool> r(g.degree, false);
    for (bool b : bits) {
        const bool f = b ^ r[g.degree - 1];
        for (unsigned j = g.degree - 1; j >= 1; --j) r[j] = r[j - 1] ^ (f && g.Coefficient(j));
        r[0] = f && g.Coefficient(0);
    }
    std::vector<bool> out(packing.leadingZeroBits, false);
    for (unsigned i = 0; i < g.degree; ++i) out.push_back(r[packing.highFirst ? g.degree - 1 - i : i]);
    while (out.size() % 8) out.push_back(false);
    Bytes bytes(out.size() / 8, 0);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool v = out[i] ^ packing.complement;
        if (v) bytes[i / 8] |= u8(packing.bit7First ? 0x80 >> (i % 8) : 1 << (i % 8));
    }
    return bytes;
}

template <unsigned W, unsigned S>
void CompareWithDefinition(const BchTables<W, S>& tables, const BchGenerator& g, const char* name) {
    std::mt19937 random(W * 31 + S);
    const u8 transforms[] = {BchEncoder::None, BchEncoder::Swap16, BchEncoder::Reverse32,
                             BchEncoder::Swap16 | BchEncoder::Complement, BchEncoder::Complement};
    const u32 lengths[] = {0, 1, 3, 7, 8, 9, 15, 17, 30, 515, 521};
    for (u32 length : lengths)
        for (u8 transform : transforms)
            for (int lsb = 0; lsb < 2; ++lsb)
                for (int packingIndex = 0; packingIndex < 4; ++packingIndex) {
                    Bytes data(length);
                    for (auto& b : data) b = u8(random());
                    const BchEncoder::Packing packing{(packingIndex & 1) == 0, (packingIndex & 2) == 0,
                                                      u8(packingIndex == 3 ? 4 : 0), packingIndex == 2};
                    const u32 zeroBits = length % 3;
                    BchEncoder encoder(tables);
                    encoder.Feed(data.data(), length, transform,
                                 lsb ? BchEncoder::LsbFirst : BchEncoder::MsbFirst);
                    encoder.FeedZeroBits(zeroBits);
                    Bytes got(encoder.ParityBytes(packing));
                    encoder.Finish(got.data(), packing);
                    EXPECT_EQ(got, ReferenceParity(g, data, transform, lsb, packing, zeroBits))
                        << name << " length " << length << " transform " << int(transform) << " lsb " << lsb
                        << " packing " << packingIndex;
                }
}

TEST(BchEncoder, EveryFormMatchesTheBitSerialDefinition) {
    CompareWithDefinition(kBchGf13T4, BchGenerator::FromField(13, 0x201B, 4), "t=4");
    CompareWithDefinition(kBchGf13T8, BchGenerator::FromField(13, 0x201B, 8), "t=8");
    CompareWithDefinition(kBchGf13T12, BchGenerator::FromField(13, 0x201B, 12), "t=12");
    CompareWithDefinition(kGf15T16, BchGenerator::FromField(15, 0x8003, 16), "GF(2^15) t=16");
    constexpr BchTables<1> kTimesXPlusOne = MakeBchTables<1>(BchGenerator::FromHex("3CF650C4FC8BFD"));
    CompareWithDefinition(kTimesXPlusOne, BchGenerator::FromHex("3CF650C4FC8BFD"), "(x+1)g(x)");
}

// The two longest codes in the forms their users feed them, over whole
// random sectors: 512 bytes, four zero bits and four leading zero bits of
// packing for t = 12 (the 20-byte sector code), and the boot ROM's 2,080
// bytes fed bit 0 first with its remainder from x^0 up.
TEST(BchEncoder, LongCodesMatchTheBitSerialDefinitionOverRandomSectors) {
    std::mt19937 random(42);
    const BchEncoder::Packing sectorPacking{true, true, 4, false};
    const BchEncoder::Packing bootRomPacking{false, true, 0, false};
    const BchGenerator t12 = BchGenerator::FromField(13, 0x201B, 12);
    const BchGenerator bootRom = BchGenerator::FromField(15, 0x8003, 16);
    for (int sector = 0; sector < 4; ++sector) {
        SCOPED_TRACE(sector);
        Bytes data(512);
        for (auto& b : data) b = u8(random());
        BchEncoder encoder(kBchGf13T12);
        encoder.Feed(data.data(), 512);
        encoder.FeedZeroBits(4);
        Bytes got(20);
        encoder.Finish(got.data(), sectorPacking);
        EXPECT_EQ(got, ReferenceParity(t12, data, BchEncoder::None, false, sectorPacking, 4));

        Bytes page(kBootRomEccDataBytes);
        for (auto& b : page) b = u8(random());
        Bytes ecc(kBootRomEccBytes);
        CalBootRomEcc(page.data(), ecc.data());
        EXPECT_EQ(ecc, ReferenceParity(bootRom, page, BchEncoder::None, true, bootRomPacking, 0));
    }
}

TEST(BchEncoder, FeedingInPiecesEqualsOneFeed) {
    Bytes data(2080);
    std::mt19937 random(3);
    for (auto& b : data) b = u8(random());
    const Bytes whole = Parity(kGf15T16, data);
    BchEncoder pieces(kGf15T16);
    pieces.Feed(data.data(), 5);
    pieces.Feed(data.data() + 5, 1000);
    pieces.Feed(data.data() + 1005, 1075);
    Bytes out(30);
    pieces.Finish(out.data());
    EXPECT_EQ(out, whole);
}

}  // namespace
