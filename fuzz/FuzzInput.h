// What both fuzz targets share: reading an input field by field, the ids of
// the registered schemes, each scheme's conformance fixture (its settings
// and its image) and the input's changes to that image.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "FixtureImage.h"
#include "SchemeRules.h"
#include "SettingsFile.h"

namespace fuzzing {

// The input read front to back; past its end every field reads as zero.
class Input {
public:
    Input(const u8* data, size_t size) : m_data(data), m_size(size) {}
    u8 Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    u16 Word() { return u16(Byte() | Byte() << 8); }
    u32 Long() { return u32(Word()) | u32(Word()) << 16; }
    size_t Left() const { return m_size - std::min(m_pos, m_size); }
    const u8* Here() const { return m_data + std::min(m_pos, m_size); }
    std::vector<u8> Rest() { return std::vector<u8>(Here(), m_data + m_size); }

private:
    const u8* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The ids the registry holds; the module's start-up must have filled it.
inline std::vector<u32> RegisteredSchemeIds() {
    std::vector<u32> ids;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        u32 id = 0;
        if (BadBlockMgr::BBQ_Ptrs[i] &&
            BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BB_QUERY_UNIQUE_ID, static_cast<void**>(static_cast<void*>(&id))))
            ids.push_back(id);
    }
    return ids;
}

// A scheme's valid job: the settings of its conformance fixture (the
// defaults it leaves out included, as the harness gives them to nandjob)
// and the first `keepBlocks` blocks of its image.
struct Fixture {
    nandjob::SettingsFileContent settings;
    std::vector<u8> image;
    u64 imageBytes = 0;  // the whole image's size
};

// False with `error` when the fixture cannot be read, or (`needImage`) its
// image cannot be built; without `needImage` an image the device cannot hold
// (the whole-job fuzz build's smaller part) leaves nandjob's default image.
inline bool ReadFixture(u32 id, u32 keepBlocks, bool needImage, Fixture& fixture, std::string& error) {
    const std::string path = std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/" + std::to_string(id) + ".txt";
    conformance::SchemeRules rules;
    conformance::FixtureImage image;
    const bool whole = conformance::LoadSchemeRules(path, rules, error) && image.Build(rules, error);
    if (!whole && needImage) return false;
    if (!whole) image.Build(conformance::SchemeRules{}, error);
    std::vector<std::string> files = rules.defaultFiles;
    files.push_back(path);
    for (const std::string& file : files) {
        nandjob::SettingsFileContent content;
        if (!nandjob::ReadSettingsFile(file, content, error)) return false;
        for (const auto& s : content.numbers) fixture.settings.numbers[s.first] = s.second;
        for (const auto& s : content.strings) fixture.settings.strings[s.first] = s.second;
    }
    const size_t blockBytes = image.Bytes().size() / std::max<u32>(image.Blocks(), 1);
    const size_t keep = std::min(image.Bytes().size(), size_t(keepBlocks) * blockBytes);
    fixture.image.assign(image.Bytes().begin(), image.Bytes().begin() + long(keep));
    fixture.imageBytes = image.Bytes().size();
    return true;
}

// The fixture of a registered scheme; a fixture that cannot be used stops
// the target at start-up, before any input runs.
inline Fixture LoadFixture(u32 id, u32 keepBlocks, bool needImage) {
    Fixture fixture;
    std::string error;
    if (!ReadFixture(id, keepBlocks, needImage, fixture, error)) {
        std::fprintf(stderr, "scheme %u: %s\n", unsigned(id), error.c_str());
        std::abort();
    }
    return fixture;
}

// The rest of the input laid over `image`: changes of a little-endian u32
// byte offset (modulo the image), a length byte and that many bytes. So a
// mutation changes a header field or a table entry and leaves the rest of
// the fixture's layout valid.
inline void LayChanges(Input& in, std::vector<u8>& image) {
    if (image.empty()) return;
    while (in.Left() >= 5) {
        const size_t at = in.Long() % image.size();
        const u8 length = in.Byte();
        for (u32 i = 0; i < length && in.Left(); ++i) image[(at + i) % image.size()] = in.Byte();
    }
}

}  // namespace fuzzing
