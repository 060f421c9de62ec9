// How fast the BCH encoder divides: MB/s of message bytes for the codes in
// use (4-, 8- and 12-bit correction over 512 bytes in GF(2^13), 4-bit over
// 521 bytes in GF(2^14), 16-bit over 2,080 bytes in GF(2^15), the last also
// in the boot ROM's own form), each beside the common 32-bit-step table
// method (Reference32 below) for the same code.
//
// Instructions per byte come from running the benchmarks under callgrind
// with collection switched on for the dividing function only, e.g.
//   valgrind --tool=callgrind --toggle-collect='BchEncoder::Feed*' \
//       ./bench_bch --benchmark_filter='^Gf13T12_512$' --benchmark_min_time=0.01s
//   valgrind --tool=callgrind --toggle-collect='*Reference32::Divide*' \
//       ./bench_bch --benchmark_filter='^Reference32_Gf13T12_512$' --benchmark_min_time=0.01s
// and dividing the collected instructions by the calls (callgrind_annotate
// shows them) times the bytes of one message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "BchCodes.h"
#include "BchEncoder.h"
#include "Monahans_BCH.h"

namespace {

constexpr BchTables<1> kGf14T4 = MakeBchTables<1>(BchGenerator::FromField(14, 0x5803, 4));
constexpr BchTables<4> kGf15T16 = MakeBchTables<4>(BchGenerator::FromField(15, 0x8003, 16));

// The table method general-purpose BCH libraries use, for comparison: the
// remainder in an array of 32-bit words (word 0 holding the highest
// coefficients), one 32-bit message word per step folded through four
// 256-entry tables (one for each byte of the word, entries of all remainder
// words), the word count known only at run time, and the bytes that do not
// fill a word folded one at a time through the first table.
class Reference32 {
public:
    explicit Reference32(const BchGenerator& g) : m_degree(g.degree), m_words((g.degree + 31) / 32) {
        std::vector<u32> generator(m_words, 0);  // g(x) without x^degree, left-aligned
        for (unsigned p = 0; p < m_degree; ++p)
            if (g.Coefficient(m_degree - 1 - p)) generator[p / 32] |= 1u << (31 - p % 32);
        m_tables.assign(4 * 256 * m_words, 0);
        for (unsigned v = 0; v < 256; ++v) {
            std::vector<u32> r(m_words, 0);
            r[0] = v << 24;
            for (unsigned table = 0; table < 4; ++table) {
                for (int bit = 0; bit < 8; ++bit) {
                    const bool feedback = r[0] >> 31;
                    for (unsigned w = 0; w + 1 < m_words; ++w) r[w] = r[w] << 1 | r[w + 1] >> 31;
                    r[m_words - 1] <<= 1;
                    if (feedback)
                        for (unsigned w = 0; w < m_words; ++w) r[w] ^= generator[w];
                }
                for (unsigned w = 0; w < m_words; ++w) m_tables[(table * 256 + v) * m_words + w] = r[w];
            }
        }
    }

    // The remainder of `data`, highest coefficient first from bit 7 of
    // parity[0]: ceil(degree / 8) bytes.
    void Encode(const u8* data, u32 bytes, u8* parity) const {
        u32 r[16] = {};
        Divide(data, bytes, r);
        for (unsigned i = 0; i < (m_degree + 7) / 8; ++i) parity[i] = u8(r[i / 4] >> (24 - 8 * (i % 4)));
    }

    __attribute__((noinline)) void Divide(const u8* data, u32 bytes, u32* r) const {
        const unsigned last = m_words - 1;
        const u32* t0 = m_tables.data();  // the byte that travels least
        const u32* t1 = t0 + 256 * m_words;
        const u32* t2 = t1 + 256 * m_words;
        const u32* t3 = t2 + 256 * m_words;
        for (u32 n = bytes / 4; n--; data += 4) {
            u32 w;
            std::memcpy(&w, data, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            w = __builtin_bswap32(w);
#endif
            w ^= r[0];
            const u32* p0 = t0 + m_words * (w & 0xFF);
            const u32* p1 = t1 + m_words * ((w >> 8) & 0xFF);
            const u32* p2 = t2 + m_words * ((w >> 16) & 0xFF);
            const u32* p3 = t3 + m_words * (w >> 24);
            for (unsigned i = 0; i < last; ++i) r[i] = r[i + 1] ^ p0[i] ^ p1[i] ^ p2[i] ^ p3[i];
            r[last] = p0[last] ^ p1[last] ^ p2[last] ^ p3[last];
        }
        for (u32 n = bytes % 4; n--; ++data) {
            const u32* p = t0 + m_words * ((r[0] >> 24) ^ *data);
            for (unsigned i = 0; i < last; ++i) r[i] = (r[i] << 8 | r[i + 1] >> 24) ^ p[i];
            r[last] = (r[last] << 8) ^ p[last];
        }
    }

private:
    unsigned m_degree;
    unsigned m_words;
    std::vector<u32> m_tables;  // [table][byte value][word]
};

std::vector<u8> Message(size_t bytes) {
    std::vector<u8> data(bytes);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    return data;
}

template <unsigned W, unsigned S>
void Run(benchmark::State& state, const BchTables<W, S>& tables, size_t bytes, BchEncoder::BitOrder order) {
    const std::vector<u8> data = Message(bytes);
    u8 parity[32];
    for (auto _ : state) {
        BchEncoder encoder(tables);
        encoder.Feed(data.data(), u32(bytes), BchEncoder::None, order);
        encoder.Finish(parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The comparison is only worth its figures if both divide alike: checked
// once against the encoder before timing.
template <unsigned W, unsigned S>
void RunReference(benchmark::State& state, const BchGenerator& g, const BchTables<W, S>& tables, size_t bytes) {
    const Reference32 reference(g);
    const std::vector<u8> data = Message(bytes);
    u8 parity[32] = {}, expected[32] = {};
    reference.Encode(data.data(), u32(bytes), parity);
    BchEncoder::Encode(tables, data.data(), u32(bytes), expected);
    if (std::memcmp(parity, expected, (g.degree + 7) / 8) != 0) {
        state.SkipWithError("the reference divides differently");
        return;
    }
    for (auto _ : state) {
        reference.Encode(data.data(), u32(bytes), parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Gf13T4_512(benchmark::State& s) { Run(s, kBchGf13T4, 512, BchEncoder::MsbFirst); }
void Gf13T8_512(benchmark::State& s) { Run(s, kBchGf13T8, 512, BchEncoder::MsbFirst); }
void Gf13T12_512(benchmark::State& s) { Run(s, kBchGf13T12, 512, BchEncoder::MsbFirst); }
void Gf14T4_521(benchmark::State& s) { Run(s, kGf14T4, 521, BchEncoder::MsbFirst); }
void Gf15T16_2080(benchmark::State& s) { Run(s, kGf15T16, 2080, BchEncoder::MsbFirst); }
void Gf15T16_2080_Bit0First(benchmark::State& s) { Run(s, kGf15T16, 2080, BchEncoder::LsbFirst); }

void BootRom_2080(benchmark::State& state) {
    const std::vector<u8> data = Message(kBootRomEccDataBytes);
    u8 ecc[kBootRomEccBytes];
    for (auto _ : state) {
        CalBootRomEcc(data.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBootRomEccDataBytes);
}

void Reference32_Gf13T12_512(benchmark::State& s) {
    RunReference(s, BchGenerator::FromField(13, kGf13Poly, 12), kBchGf13T12, 512);
}
void Reference32_Gf15T16_2080(benchmark::State& s) {
    RunReference(s, BchGenerator::FromField(15, 0x8003, 16), kGf15T16, 2080);
}

}  // namespace

BENCHMARK(Gf13T4_512);
BENCHMARK(Gf13T8_512);
BENCHMARK(Gf13T12_512);
BENCHMARK(Gf14T4_521);
BENCHMARK(Gf15T16_2080);
BENCHMARK(Gf15T16_2080_Bit0First);
BENCHMARK(BootRom_2080);
BENCHMARK(Reference32_Gf13T12_512);
BENCHMARK(Reference32_Gf15T16_2080);
BENCHMARK_MAIN();
