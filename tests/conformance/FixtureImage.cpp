/*
 * Builds the image in memory, from a file or from nandjob's tagged pages with erased blocks and
 * patches applied, and looks up where a given page belongs in it. Load runs Build first and writes
 * a file only for a generated image. Build indexes the pages last, because the index holds hashes
 * of the final bytes; Find tries the page's tag before that index. Every step works on the same
 * byte vector, which Build leaves a whole number of blocks long.
 */
#include "FixtureImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "Layout.h"

namespace conformance {
namespace {

using nandjob::kMainBytes;
using nandjob::kPageBytes;
using nandjob::kPagesPerBlock;
constexpr size_t kBlockBytes = size_t(kPageBytes) * kPagesPerBlock;

// FNV-1a over a main area.
u64 MainHash(const u8* page) {
    u64 h = 0xCBF29CE484222325ull;
    for (u32 i = 0; i < kMainBytes; ++i) h = (h ^ page[i]) * 0x100000001B3ull;
    return h;
}

constexpr size_t kTagBytes = 64;

// The block and page a tagged page names.
bool NamedPage(const u8* bytes, u32& block, u32& page) {
    // One byte more than is copied stays zero, so sscanf meets a terminator even when the page
    // holds no text.
    char text[kTagBytes] = {};
    std::memcpy(text, bytes, sizeof text - 1);
    unsigned b = 0, p = 0;
    if (std::sscanf(text, "nandjob default image: block %u page %u", &b, &p) != 2) return false;
    block = b;
    page = p;
    return true;
}

// FNV-1a over what makes a generated image: its size, patches and erased
// blocks, so that fixtures with different images never share a file.
u64 GeneratedImageKey(const SchemeRules& rules) {
    u64 h = 0xCBF29CE484222325ull;
    // Each value is fed in as eight bytes, lowest first, so neighbouring values cannot run
    // together.
    auto mix = [&h](u64 value) {
        for (int i = 0; i < 8; ++i) h = (h ^ u8(value >> (8 * i))) * 0x100000001B3ull;
    };
    mix(rules.imageBlocks);
    for (const ImagePatch& patch : rules.imagePatches) {
        // The length goes in ahead of the bytes, which keeps one patch's data apart from the next
        // patch's numbers.
        mix(patch.block), mix(patch.page), mix(patch.offset), mix(patch.bytes.size());
        for (u8 b : patch.bytes) mix(b);
    }
    for (const auto& range : rules.erasedImageBlocks) mix(range.first), mix(range.second);
    return h;
}

}  // namespace

bool FixtureImage::Load(const SchemeRules& rules, u32 schemeId, std::string& error) {
    return Build(rules, error) && (!Generated(rules) || WriteGenerated(rules, schemeId, error));
}

// A fixture that asks for no change to the default image gets no file, so m_file stays empty and
// IsDefault holds.
bool FixtureImage::Generated(const SchemeRules& rules) const {
    return rules.imageFile.empty() &&
           (rules.imageBlocks || !rules.imagePatches.empty() || !rules.erasedImageBlocks.empty());
}

bool FixtureImage::Build(const SchemeRules& rules, std::string& error) {
    // Cleared first, so that an object built a second time does not keep the earlier image's path.
    m_file.clear();
    if (!rules.imageFile.empty()) {
        std::ifstream file(rules.imageFile, std::ios::binary);
        if (!file) {
            error = "cannot read the fixture's image " + rules.imageFile;
            return false;
        }
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (m_bytes.empty() || m_bytes.size() % kPageBytes || m_bytes.size() > kDeviceBlocks * kBlockBytes) {
            error = "the fixture's image " + rules.imageFile + " is not whole pages of at most the device";
            return false;
        }
        // A part block is filled up with erased bytes: at 64 pages to a block, 65 pages become
        // 128. The added pages count as erased and stay out of the index.
        m_bytes.resize((m_bytes.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, 0xFF);
        m_file = rules.imageFile;
        if (!rules.erasedImageBlocks.empty()) {
            error = "an image file is used as it stands: image-erased goes with a generated image";
            return false;
        }
    } else {
        m_bytes = nandjob::DefaultImage(rules.imageBlocks ? rules.imageBlocks : nandjob::kDefaultImageBlocks);
        // Erasing comes before patching, so a patch may put data into a block that is otherwise
        // erased.
        if (!EraseBlocks(rules, error)) return false;
        for (const ImagePatch& patch : rules.imagePatches) {
            size_t at = (size_t(patch.block) * kPagesPerBlock + patch.page) * kPageBytes + patch.offset;
            // The page and offset limits are needed besides the total size: at 64 pages to a
            // block, page 64 of block 0 would otherwise land on page 0 of block 1. A patch may not
            // run over the end of its page either.
            if (patch.page >= kPagesPerBlock || patch.offset + patch.bytes.size() > kPageBytes ||
                at + patch.bytes.size() > m_bytes.size()) {
                error = "image-bytes outside the image";
                return false;
            }
            std::copy(patch.bytes.begin(), patch.bytes.end(), m_bytes.begin() + long(at));
        }
    }
    // Index loops over this count, so it has to be set first.
    m_blocks = u32(m_bytes.size() / kBlockBytes);
    Index();
    return true;
}

bool FixtureImage::EraseBlocks(const SchemeRules& rules, std::string& error) {
    for (const auto& range : rules.erasedImageBlocks) {
        // The range's last block is included, hence the one added: 3-4 needs five blocks and is
        // refused for an image of four.
        if ((size_t(range.second) + 1) * kBlockBytes > m_bytes.size()) {
            error = "image-erased outside the image";
            return false;
        }
        std::fill(m_bytes.begin() + long(size_t(range.first) * kBlockBytes),
                  m_bytes.begin() + long((size_t(range.second) + 1) * kBlockBytes), u8(0xFF));
    }
    return true;
}

void FixtureImage::Index() {
    m_byMain.clear();
    // Block and page are packed into one number, so with 64 pages to a block 130 is block 2 page
    // 2. Erased pages are left out, or a blank page would match one of them by its hash.
    for (u32 n = 0; n < m_blocks * kPagesPerBlock; ++n)
        if (!Erased(n / kPagesPerBlock, n % kPagesPerBlock))
            m_byMain.emplace(MainHash(Page(n / kPagesPerBlock, n % kPagesPerBlock)), n);
}

const u8* FixtureImage::Page(u32 block, u32 page) const {
    // Nothing is checked here: callers must keep block below m_blocks and page below
    // kPagesPerBlock. The size_t cast keeps the product from overflowing 32 bits.
    return m_bytes.data() + (size_t(block) * kPagesPerBlock + page) * kPageBytes;
}

bool FixtureImage::Erased(u32 block, u32 page) const {
    const u8* bytes = Page(block, page);
    // The spare bytes count too: a page with a blank main area but a written spare is not erased,
    // and so is indexed.
    return std::all_of(bytes, bytes + kPageBytes, [](u8 v) { return v == 0xFF; });
}

bool FixtureImage::Find(const u8* pageBytes, u32& block, u32& page) const {
    u32 b = 0, p = 0;
    // A tagged page is named by its first line, so a page whose data after
    // it differs is still found (and then found to differ).
    const u8* lineEnd = std::find(pageBytes, pageBytes + kTagBytes, u8('\n'));
    // The tag is believed only if it lies inside the image and the image's page there starts with
    // the same line. Without a newline in the first 64 bytes, all 64 are compared.
    if (NamedPage(pageBytes, b, p) && b < m_blocks && p < kPagesPerBlock &&
        std::equal(pageBytes, lineEnd, Page(b, p))) {
        block = b;
        page = p;
        return true;
    }
    // Pages without a usable tag, such as those whose first line was patched, are found by hash.
    // Different main areas can share a hash, so the bytes decide; the spare area is not compared.
    auto range = m_byMain.equal_range(MainHash(pageBytes));
    for (auto it = range.first; it != range.second; ++it) {
        const u8* candidate = Page(it->second / kPagesPerBlock, it->second % kPagesPerBlock);
        if (std::equal(pageBytes, pageBytes + kMainBytes, candidate)) {
            block = it->second / kPagesPerBlock;
            page = it->second % kPagesPerBlock;
            return true;
        }
    }
    return false;
}

namespace {

// Whether the file at `path` holds exactly `bytes`.
bool FileHolds(const std::string& path, const std::vector<u8>& bytes) {
    std::error_code failed;
    // A file that does not exist sets the error code and counts as not holding the image.
    if (std::filesystem::file_size(path, failed) != bytes.size() || failed) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    for (size_t at = 0; at < bytes.size(); at += chunk.size()) {
        const size_t length = std::min(chunk.size(), bytes.size() - at);
        if (!in.read(chunk.data(), std::streamsize(length)) || std::memcmp(chunk.data(), &bytes[at], length) != 0)
            return false;
    }
    return true;
}

}  // namespace

// The generated image, for the command line that reproduces a case, goes in
// the build tree; written under a name of this process's own and then renamed,
// so that entries running at once never read a half-written file. A file that
// already holds the image (an entry before wrote it: each case kind of a
// whole-device fixture is an entry of its own) is kept as it is.
bool FixtureImage::WriteGenerated(const SchemeRules& rules, u32 schemeId, std::string& error) {
    const std::string folder = std::string(NANDMOD_BINARY_DIR) + "/conformance-images";
    std::error_code ignored;
    // A failure here needs no message of its own, since the file then cannot be opened below.
    std::filesystem::create_directories(folder, ignored);
    // Sixteen hex digits and the terminator.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(GeneratedImageKey(rules)));
    m_file = folder + "/conformance-image-" + std::to_string(schemeId) + "-" + key + ".bin";
    if (FileHolds(m_file, m_bytes)) return true;
    const std::string partial = m_file + "." + std::to_string(getpid());
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_bytes.data()), std::streamsize(m_bytes.size()));
        if (!out) {
            error = "cannot write the generated image to " + partial;
            return false;
        }
    }
    // Both names lie in the same folder, so the rename stays within one file system and replaces
    // an existing file in one step.
    if (std::rename(partial.c_str(), m_file.c_str()) != 0) {
        std::remove(partial.c_str());
        error = "cannot write the generated image to " + m_file;
        return false;
    }
    return true;
}

}  // namespace conformance
