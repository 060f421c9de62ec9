// What both fuzz targets share: reading an input field by field, the ids of
// the registered schemes, and each scheme's conformance settings.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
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

// The settings of the scheme's conformance fixture (a valid job), or none.
inline nandjob::SettingsFileContent FixtureSettings(u32 id) {
    nandjob::SettingsFileContent fixture;
    std::string path = std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/" + std::to_string(id) + ".txt";
    std::string error;
    if (!nandjob::ReadSettingsFile(path, fixture, error)) fixture = {};
    return fixture;
}

}  // namespace fuzzing
