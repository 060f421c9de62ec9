#include "ImxNfcRsCheckCode.h"

#include "ReedSolomonEcc9.h"

namespace {

const u8 kEmptyMainCheck[ReedSolomonEcc9::kParityBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 kEmptyMirrorCheck[ReedSolomonEcc9::kParityBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

}  // namespace

const ImxNfcTablePage::CheckCode kImxNfcRsCheckCode{ReedSolomonEcc9::Encode, ReedSolomonEcc9::kParityBytes,
                                                    kEmptyMainCheck, kEmptyMirrorCheck};
