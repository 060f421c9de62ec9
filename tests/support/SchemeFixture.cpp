/*
 * Builds one bad-block scheme at a time against the simulated host and takes it through the calls
 * of a device power-up. The geometry sets the scheme's parameters, the size of the bad-block map
 * and the layout of image windows, so it should be settled before a scheme is built and left alone
 * while it lives. Power-up and translation use the current scheme without a null check, so a build
 * has to come first.
 */
#include "SchemeFixture.h"

#include "DebugPrint.h"
#include "PartitionMap.h"

namespace bbmtest {

SchemeFixture::SchemeFixture() {
    NewProgrammer();
    // The static initialiser leaves the services without a host, so the host is registered after
    // it.
    StartServices();
    RegisterHost();
    RegisterSchemes();
    // Cleared last, so a test finds no start-up traces among its own.
    sim::DebugPrint::Clear();
}

SchemeFixture::~SchemeFixture() {
    DestroyScheme();
    // Every scheme returns its pool block and every host buffer it took.
    ExpectNothingLeft();
}

BadBlockMgr::BB_SCHEME_PARAMS SchemeFixture::Params() const {
    // Fields not set below are zero. The page and spare sizes are passed in words, not bytes.
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = geometry.devBlocks;
    p.img_blocks = geometry.imgBlocks;
    p.pages_per_blk = geometry.pagesPerBlock;
    p.blk_bad_max = geometry.maxBad;
    p.page_size = geometry.mainWords;
    p.spare_size = geometry.spareWords;
    p.api_p = &Host();
    p.data_width = geometry.dataWidth;
    return p;
}

BadBlockMgr* SchemeFixture::Build(u32 id) {
    DestroyScheme();
    // Construct is not given the id: the choice of scheme travels through this host setting, which
    // therefore has to be made first.
    Host().SetSetting("Bad block handling type", id);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    m_scheme = BadBlockMgr::Construct(&params, nullptr);
    return m_scheme;
}

BadBlockMgr* SchemeFixture::BuildInitialized(u32 id) {
    BadBlockMgr* scheme = Build(id);
    scheme->Initialize();
    scheme->NewImageDataNotify();
    return scheme;
}

void SchemeFixture::DestroyScheme() {
    if (!m_scheme) return;
    BadBlockMgr* scheme = m_scheme;
    // Cleared before the deletion, so a scheme that throws while being deleted is not deleted
    // again by the destructor.
    m_scheme = nullptr;
    scheme->DeleteObj();
}

bool SchemeFixture::PowerUp(const BadBlocks& bad) {
    BadBlockMgr* scheme = m_scheme;
    std::vector<u8> info(geometry.devBlocks, 0);
    // One byte for each block, with bit s for socket s: block 5 bad in sockets 0 and 2 gives 0x05.
    // A block beyond the geometry makes at() throw.
    for (size_t s = 0; s < bad.size() && s < size_t(MAX_SOCKETS); ++s)
        for (u32 block : bad[s]) info.at(block) |= u8(1u << s);

    int counts[MAX_SOCKETS] = {};
    u32* lists[MAX_SOCKETS] = {};
    std::vector<u8> markPage(PageBytes(), 0xFF);
    int markPages = 0;
    // The marking results are not looked at; the call is made for its place in the sequence.
    scheme->GetBlocksToMarkBad(counts, lists, markPage.data(), &markPages);
    scheme->NewDevicesNotify();
    for (u32 block = 0; block < geometry.devBlocks; ++block) {
        if (info[block]) {
            EXPECT_EQ(scheme->ReportBadBlock(info[block], block), 0);
        }
    }
    // The scheme gets the whole map here, clean blocks included, after the single reports.
    scheme->ReportBackBadBlock(info.data());
    scheme->PostBadBlockInfo();
    return scheme->BadBlocksReadNotify();
}

std::array<u32, MAX_SOCKETS> SchemeFixture::Translate(u32 logical) {
    std::array<u32, MAX_SOCKETS> physical;
    // Entries the scheme does not write come back as the logical number.
    physical.fill(logical);
    m_scheme->BlockNumTranslate(logical, physical.data());
    return physical;
}

void SchemeFixture::SetPartitions(const std::vector<Partition>& used) {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        // Unused rows are written too, so nothing of an earlier, longer table remains. Entries
        // beyond kMaxPartitions are ignored.
        Partition row = size_t(j) < used.size() ? used[size_t(j)] : Partition{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        Host().SetSetting(PartitionMap::StartName(j), row.start);
        Host().SetSetting(PartitionMap::EndName(j), row.end);
        Host().SetSetting(PartitionMap::LengthName(j), row.length);
    }
}

u32 SchemeFixture::PageBytes() const {
    // 1024 + 32 words of 16 bits give 2112 bytes, as do 2048 + 64 words of 8 bits.
    return (geometry.mainWords + geometry.spareWords) * (geometry.dataWidth / 8u);
}

std::array<u8, 4> SchemeFixture::PagePattern(u32 block, u32 page) {
    // Low byte first: block 0x123, page 5 gives 23 01 05 00.
    return {u8(block), u8(block >> 8), u8(page), u8(page >> 8)};
}

std::unique_ptr<Window> SchemeFixture::ImageWindow(u32 firstBlock, u32 blocks) {
    std::unique_ptr<Window> w(new Window());
    const u32 pageBytes = PageBytes();
    w->bytes.assign(size_t(blocks) * geometry.pagesPerBlock * pageBytes, 0);
    for (u32 b = 0; b < blocks; ++b)
        for (u32 p = 0; p < geometry.pagesPerBlock; ++p) {
            // The pattern carries the block's number in the image, not in the window, so a page
            // read through the wrong window shows. The rest of the page stays zero.
            auto pattern = PagePattern(firstBlock + b, p);
            size_t at = (size_t(b) * geometry.pagesPerBlock + p) * pageBytes;
            for (size_t i = 0; i < pattern.size(); ++i) w->bytes[at + i] = pattern[i];
        }
    ImagePageInfo& info = w->info;
    info = ImagePageInfo{};
    info.beg_data_p = w->bytes.data();
    info.end_data_p = w->bytes.data() + w->bytes.size() - 1;
    info.BegOffsetSet(u64(firstBlock) * geometry.pagesPerBlock * pageBytes);
    info.first_blk = firstBlock;
    info.num_blks = blocks;
    info.paging_kind = ImagePageInfo::kStreamWindow;
    info.stream_pos = ImagePageInfo::kNoStreamPos;
    return w;
}

}  // namespace bbmtest
