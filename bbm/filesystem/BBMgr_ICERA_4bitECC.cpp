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
constexpr u32 kMaxMessageBits = 8139;  // the code's message length: 8191 less 52 parity bits
constexpr u64 kFeedback = 0x974798D860000ull;  // the register's feedback, bit 0 leaving
constexpr u32 kHeaderField = 56;

}  // namespace

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

void BBMgr_ICERA_4bitECC::CalculateParity(const u8* bytes, u32 length, u32 parity[2]) {
    BchEncoder encoder(kHeaderBch);
    // Below the code's message length the stream is every word the length
    // reaches; from there on exactly its first 8139 bits: 1017 whole bytes
    // and the low three bits of the next.
    const bool cut = u64(length) * 8 >= kMaxMessageBits;
    const u32 whole = cut ? kMaxMessageBits / 8 : (length + 3) / 4 * 4;
    encoder.Feed(bytes, whole, BchEncoder::None, BchEncoder::LsbFirst);
    u8 packed[8] = {};
    encoder.Finish(packed, kValueLsbFirst);
    u64 reg = ByteOrder::GetLe32(packed) | u64(ByteOrder::GetLe32(packed + 4) & 0xFFFFF) << 32;
    // The remainder is the register the bits shift through: the last bits
    // go in one at a time.
    for (u32 bit = 0; cut && bit < kMaxMessageBits % 8; ++bit) {
        const u64 feedback = ((bytes[whole] >> bit) ^ reg) & 1;
        reg >>= 1;
        if (feedback) reg ^= kFeedback;
    }
    parity[0] = u32(reg);
    parity[1] = u32(reg >> 32) & 0xFFFFF;
}

// The page is coded in byte order and handed back in the device's order.
int BBMgr_ICERA_4bitECC::Calculate4bitECC(u8* page) {
    ExchangeWordBytes(page);
    const u32 fragments = Fragments();
    for (u32 k = 0; k < fragments; ++k) {
        u32 parity[2];
        CalculateParity(page + kFragmentBytes * k, k + 1 == fragments ? kLastFragmentBytes : kFragmentBytes, parity);
        ByteOrder::PutLe32(page + SlotOffset(k), parity[0]);
        ByteOrder::PutLe32(page + SlotOffset(k) + 4, parity[1]);
    }
    ExchangeWordBytes(page);
    return 0;
}

void BBMgr_ICERA_4bitECC::FillCodeSlots(u8* page) { Calculate4bitECC(page); }

bool BBMgr_ICERA_4bitECC::CodesMatch(u8* page) {
    HostBuffer<u8> stored;
    stored.Allocate(*m_api_p, m_spare_bytes, BB_HERE, "Malloc is not successful.");
    std::memcpy(stored, page + m_main_bytes, m_spare_bytes);
    Calculate4bitECC(page);
    return std::memcmp(stored, page + m_main_bytes, m_spare_bytes) == 0;
}

void BBMgr_ICERA_4bitECC::WriteExtraHeaderFields(int socket, u8* page) {
    ByteOrder::PutLe32(page + kHeaderField,
                       BootCopyBlock(socket, m_dwNumHeaderCpy + kBootCopyFields * m_dwBootCodeBlocks - 1));
}
