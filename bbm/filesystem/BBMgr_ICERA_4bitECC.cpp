#include "BBMgr_ICERA_4bitECC.h"

#include <cstring>

#include "BchEncoder.h"
#include "ByteOrder.h"
#include "ose.h"

BB_SCHEME(BBMgr_ICERA_4bitECC, "BBM ICERA 4bit ECC", 240, BBMgr_ICERA_4bitECC)

namespace {

// GF(2^13) with x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1, t = 4.
constexpr BchTables<1> kHeaderBch = MakeBchTables<1>(BchGenerator::FromField(13, 0x25AF, 4));
static_assert(kHeaderBch.degree == 52, "degree m * t");

// Bit k of the 52-bit value is the coefficient of x^(51 - k): x^51 first,
// each byte filled from bit 0.
constexpr BchEncoder::Packing kValueLsbFirst{true, false, 0, false};
constexpr u32 kMaxMessageBits = 8139;
constexpr u32 kHeaderField = 56;

}  // namespace

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

const char* BBMgr_ICERA_4bitECC::SchemeFile() const { return kFile; }

void BBMgr_ICERA_4bitECC::CalculateParity(const u8* bytes, u32 length, u32 parity[2]) {
    BchEncoder encoder(kHeaderBch);
    // Fragments are 520 or 528 bytes; a stream of 8139 bits or more (never
    // asked for here) is cut to its whole first 1016 bytes.
    const u32 whole = length * 8 < kMaxMessageBits ? length : kMaxMessageBits / 8 - 1;
    encoder.Feed(bytes, whole, BchEncoder::None, BchEncoder::LsbFirst);
    u8 packed[8] = {};
    encoder.Finish(packed, kValueLsbFirst);
    parity[0] = ByteOrder::GetLe32(packed);
    parity[1] = ByteOrder::GetLe32(packed + 4) & 0xFFFFF;
}

int BBMgr_ICERA_4bitECC::Calculate4bitECC(u8* page) {
    const u32 fragments = Fragments();
    for (u32 k = 0; k < fragments; ++k) {
        u32 parity[2];
        CalculateParity(page + kFragmentBytes * k, k + 1 == fragments ? kLastFragmentBytes : kFragmentBytes, parity);
        ByteOrder::PutLe32(page + SlotOffset(k), parity[0]);
        ByteOrder::PutLe32(page + SlotOffset(k) + 4, parity[1]);
    }
    return 0;
}

void BBMgr_ICERA_4bitECC::FillCodeSlots(u8* page) { Calculate4bitECC(page); }

bool BBMgr_ICERA_4bitECC::CodesMatch(u8* page) {
    u8* stored = static_cast<u8*>(m_api_p->MemAlloc(m_spare_bytes));
    if (!stored) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Malloc is not successful.");
    std::memcpy(stored, page + m_main_bytes, m_spare_bytes);
    Calculate4bitECC(page);
    const bool same = std::memcmp(stored, page + m_main_bytes, m_spare_bytes) == 0;
    m_api_p->MemFree(stored);
    return same;
}

void BBMgr_ICERA_4bitECC::WriteExtraHeaderFields(int socket, u8* page) {
    ByteOrder::PutLe32(page + kHeaderField,
                       BootCopyBlock(socket, m_dwNumHeaderCpy + kBootCopyFields * m_dwBootCodeBlocks - 1));
}
