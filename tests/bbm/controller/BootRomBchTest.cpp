// The boot ROM's 30-byte BCH code against its published vectors, its
// linearity and the bytes it may touch.
#include <gtest/gtest.h>

#include <vector>

#include "Monahans_BCH.h"

namespace {

typedef std::vector<u8> Bytes;

Bytes Ecc(const Bytes& data) {
    Bytes out(kBootRomEccBytes + 4, 0xA5);
    CalBootRomEcc(data.data(), out.data());
    return out;
}

Bytes Message(u8 fill) { return Bytes(kBootRomEccDataBytes, fill); }

struct Vector {
    const char* what;
    Bytes data;
    Bytes ecc;
};

Bytes OneBit(u32 byte, u8 bit) {
    Bytes d = Message(0);
    d[byte] = u8(1u << bit);
    return d;
}

TEST(BootRomBch, PublishedVectors) {
    const Vector cases[] = {
        {"all zero", Message(0), Bytes(30, 0)},
        {"all 0xFF", Message(0xFF),
         {0xFC, 0x87, 0x5C, 0x7F, 0x5D, 0xA4, 0xED, 0x53, 0x9F, 0x01, 0x99, 0xE8, 0x14, 0x12, 0xE8,
          0xCF, 0xD7, 0x1B, 0x5D, 0x58, 0x12, 0x3E, 0xF8, 0xC1, 0x6F, 0x6C, 0xBE, 0x08, 0xC4, 0xED}},
        {"lowest power: the generator", OneBit(2079, 7),
         {0x82, 0xEE, 0x77, 0x97, 0xCF, 0x6D, 0xC8, 0x54, 0x4C, 0x7D, 0x37, 0xCF, 0xD4, 0x0F, 0x47,
          0x56, 0xFC, 0xE6, 0xFD, 0x5F, 0x88, 0xD7, 0x6F, 0xF6, 0xDA, 0xC2, 0x11, 0xFA, 0x52, 0x62}},
        {"highest power", OneBit(0, 0),
         {0x00, 0x55, 0x0B, 0xAE, 0x78, 0x36, 0xA7, 0x5C, 0x39, 0xF8, 0xC5, 0xA7, 0x94, 0x29, 0xB7,
          0xFD, 0x80, 0xE0, 0x1D, 0x57, 0x27, 0xED, 0xD6, 0xAE, 0x04, 0x31, 0xE1, 0xED, 0xE9, 0xF3}},
    };
    for (const Vector& c : cases) {
        Bytes out = Ecc(c.data);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 30), c.ecc) << c.what;
        EXPECT_EQ(Bytes(out.begin() + 30, out.end()), Bytes(4, 0xA5)) << c.what << ": wrote past byte 29";
    }
}

TEST(BootRomBch, LinearAndReadsOnly2080Bytes) {
    Bytes a = Message(0), b = Message(0);
    for (u32 i = 0; i < kBootRomEccDataBytes; ++i) {
        a[i] = u8(i * 37 + 11);
        b[i] = u8(i * 91 + 3);
    }
    Bytes x(kBootRomEccDataBytes);
    for (u32 i = 0; i < kBootRomEccDataBytes; ++i) x[i] = u8(a[i] ^ b[i]);
    Bytes ea = Ecc(a), eb = Ecc(b), ex = Ecc(x);
    for (u32 i = 0; i < kBootRomEccBytes; ++i) EXPECT_EQ(ex[i], u8(ea[i] ^ eb[i])) << i;

    Bytes longer = a;
    longer.resize(kBootRomEccDataBytes + 16, 0x5A);
    Bytes el(kBootRomEccBytes);
    CalBootRomEcc(longer.data(), el.data());
    EXPECT_EQ(el, Bytes(ea.begin(), ea.begin() + 30));
}

}  // namespace
