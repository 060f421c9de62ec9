// The pair-swapped 528-byte sector code against the worked parity vectors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ReedSolomonPairSwapped.h"

namespace {

typedef std::vector<u8> Bytes;

TEST(ReedSolomonPairSwapped, WorkedVectors) {
    struct Case {
        u8 data, spare;
        const char* text;
        Bytes parity;
    } cases[] = {
        {0x00, 0xFF, nullptr, {0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}},
        {0xFF, 0xFF, nullptr, {0x56, 0x05, 0xC9, 0x71, 0x3F, 0x71, 0x03, 0x6B, 0x1D, 0x14}},
        {0x00, 0x00, nullptr, Bytes(10, 0x00)},
        {0x00, 0xFF, "abc", {0x48, 0xD9, 0xBF, 0x50, 0xB7, 0x62, 0xED, 0xC7, 0x5C, 0xA6}},
    };
    for (const Case& c : cases) {
        u8 message[ReedSolomonPairSwapped::kMessageBytes];
        std::memset(message, c.data, 512);
        std::memset(message + 512, c.spare, 6);
        if (c.text) std::memcpy(message, c.text, std::strlen(c.text));
        u8 parity[10];
        ReedSolomonPairSwapped::Encode(message, parity);
        EXPECT_EQ(Bytes(parity, parity + 10), c.parity) << int(c.data) << " " << (c.text ? c.text : "");
    }
}

}  // namespace
