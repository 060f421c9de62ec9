// The image a scheme's conformance jobs program: nandjob's default image, a
// generated one (nandjob's tagged pages over the fixture's block count, with
// the fixture's bytes written over some pages) or a file beside the fixture.
// The harness finds where each image page landed by the page's content.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "SchemeRules.h"
#include "Types.h"

namespace conformance {

class FixtureImage {
public:
    // Builds the fixture's image; false with a message when its file cannot
    // be used. A generated image is also written to a file for nandjob's
    // command line.
    bool Load(const SchemeRules& rules, u32 schemeId, std::string& error);
    // Builds the image in memory only (no file for nandjob).
    bool Build(const SchemeRules& rules, std::string& error);

    u32 Blocks() const { return m_blocks; }
    const u8* Page(u32 block, u32 page) const;
    bool Erased(u32 block, u32 page) const;
    // The whole image, as nandjob takes it in memory.
    const std::vector<u8>& Bytes() const { return m_bytes; }
    // What nandjob's command line gives for it ("" for its default image).
    const std::string& File() const { return m_file; }
    bool IsDefault() const { return m_file.empty(); }

    // The image page whose main area the page's main area equals (the page
    // it names first, for nandjob's tagged pages); false for none or an
    // erased one.
    bool Find(const u8* pageBytes, u32& block, u32& page) const;

private:
    // A generated image needs a file of its own for nandjob's command line.
    bool Generated(const SchemeRules& rules) const;
    void Index();
    // image-erased: the generated image's blocks the fixture leaves erased.
    bool EraseBlocks(const SchemeRules& rules, std::string& error);
    bool WriteGenerated(const SchemeRules& rules, u32 schemeId, std::string& error);

    std::vector<u8> m_bytes;
    u32 m_blocks = 0;
    std::string m_file;
    // Hash of a main area -> the first page (block x pages + page) that has it.
    std::unordered_multimap<u64, u32> m_byMain;
};

}  // namespace conformance
