// The configuration and signature sections as the linked module holds them,
// checked against the loader's table written out here byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "algo_sig.h"
#include "lmcon.h"

namespace {

// Shifts by 24, 16, 8 and 0 put the top byte first whatever the machine's byte order: 0x1000
// becomes 00 00 10 00.
void PutBe32(std::vector<u8>& bytes, u32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(u8(value >> shift));
}

// The length check keeps the subtraction from wrapping. A failed assertion leaves only this
// function, so the field is then missing and the caller's table comes out short.
void PutPadded(std::vector<u8>& bytes, const std::string& text, size_t field) {
    ASSERT_LE(text.size(), field);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), field - text.size(), 0);
}

std::vector<u8> ExpectedLmcon(u32 selfWord) {
    const std::string text =
        "OSE_LM_IDENTITY=5804129R\n"
        "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
        "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
        "OSE_LM_POOL_SIZE=0x8000\n"
        "OSE_LM_SUPERVISOR_MODE=YES\n"
        "OSE_LM_MAIN_NAME=5804129R\n"
        "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
        "OSE_LM_MAIN_PRIORITY=20\n";
    std::vector<u8> bytes;
    PutBe32(bytes, 0x2BAD4ADA);
    PutBe32(bytes, 0x1000);
    // Equals the length of the text above with its line feeds: 25 + 60 + 54 + 24 + 27 + 26 + 30 +
    // 24. A changed line changes this number.
    PutBe32(bytes, 270);
    PutBe32(bytes, 0);
    PutBe32(bytes, 0);
    // Five words come before it, which puts it at offset 0x14.
    PutBe32(bytes, selfWord);
    bytes.insert(bytes.end(), 12, 0);
    PutPadded(bytes, "OSE load module", 32);
    PutPadded(bytes, text, 0x1000);
    return bytes;
}

TEST(Sections, LmconHoldsTheLoadersTableByteForByte) {
    // Stays 0 in builds that are not 32-bit big-endian.
    u32 selfWord = 0;
#if __SIZEOF_POINTER__ == 4 && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // the board: the linker put the section's own address at 0x14
    selfWord = u32(reinterpret_cast<std::uintptr_t>(&lm_configuration));
#endif
    std::vector<u8> expected = ExpectedLmcon(selfWord);
    // Six words, 12 zero bytes, the 32-byte title and the 4096-byte text: 24 + 12 + 32 + 4096.
    // Both sizes are settled before the loop, so it cannot read past the section.
    ASSERT_EQ(expected.size(), 4164u);
    ASSERT_EQ(sizeof lm_configuration, expected.size());
    const u8* actual = reinterpret_cast<const u8*>(&lm_configuration);
    for (size_t at = 0; at < expected.size(); ++at)
        ASSERT_EQ(actual[at], expected[at]) << "first difference at offset 0x" << std::hex << at;
}

TEST(Sections, AlgoSigHasTitleLinesAndSignature) {
    ASSERT_EQ(sizeof algo_signature, 1052u);
    const char* raw = reinterpret_cast<const char*>(&algo_signature);

    const std::string title = "Tarnwell Corporation Algorithm";
    EXPECT_EQ(std::string(raw, title.size()), title);
    // The title takes 30 bytes, so bytes 30 to 39 must be zero.
    for (size_t at = title.size(); at < 40; ++at) EXPECT_EQ(raw[at], 0) << "title padding at " << at;

    // The bound is the rest of the section, 1052 - 40, so text without a terminator is not read
    // beyond it.
    std::string text(raw + 40, strnlen(raw + 40, 1012));
    for (size_t at = 40 + text.size(); at < 1052; ++at) ASSERT_EQ(raw[at], 0) << "padding at " << at;

    std::vector<std::string> lines;
    // The piece after the last line feed is kept even when empty, so a line feed at the very end
    // would make the last line empty and fail the signature check.
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "OS=OSE 4.3.1");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Compiler=.+"))) << lines[1];
    // The day has no leading zero while the time has two digits in each part. The day is not
    // checked against the month, so 31 February would match.
    const std::regex date(
        "Builddate=(January|February|March|April|May|June|July|August|September|October|November|"
        "December) ([1-9]|[12][0-9]|3[01]) [0-9]{4} ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
    EXPECT_TRUE(std::regex_match(lines[2], date)) << lines[2];
    // last line, no line feed after it
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("Signature=[0-9A-F]{44}"))) << lines.back();
}

}  // namespace
