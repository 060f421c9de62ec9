/*
 * Puts a skip scheme into the registry whose mark answers come from one file-wide code table.
 * Register fills that table before it adds the scheme, so the scheme finds it complete when asked.
 */
#include "MarkTableTestScheme.h"

namespace conformance {
namespace {

constexpr u32 kSpareBytes = 64;
// One code a spare byte, then the end code.
u16 codes[kSpareBytes + 1];

bool QueryMarkTable(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Mark-table test scheme", MarkTableTestScheme::kId,
                                          "MarkTableTestScheme", MarkTableTestScheme::Construct);
}

}  // namespace

BadBlockMgr* MarkTableTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<MarkTableTestScheme>(params);
}

void MarkTableTestScheme::Register(const std::vector<u32>& markBytes) {
    for (u16& code : codes) code = SpecialBBmarkCodes::IGNORE;
    // Byte numbers from 64 up are dropped, so entry 64 is left for the end code. For bytes 0 and
    // 5, entries 0 and 5 hold LOW_BYTE_ERASED.
    for (u32 byte : markBytes)
        if (byte < kSpareBytes) codes[byte] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
    codes[kSpareBytes] = SpecialBBmarkCodes::END;
    BadBlockMgr::AddBBScheme(QueryMarkTable);
}

bool MarkTableTestScheme::HasSpecialBBmark() { return true; }
u16* MarkTableTestScheme::GetSpecialBBmark() { return codes; }

}  // namespace conformance
