// The controller skip schemes that boot from a boot area the image carries
// at the start of logical block D - 4 (a DpsBootStructure in the
// controller's sector layout): the top four logical blocks go to the four
// highest good blocks of each socket, and each socket's copy of the area
// gets its own block numbers, bad-block count and sector check bytes.
//
// The host work buffer holds five copies of the area: copy 0 the image's,
// copies 1..4 those of socket index 0..3.
#pragma once

#include "SkipTopBlocksBase.h"

class SkipBootAreaBase : public SkipTopBlocksBase {
public:
    using SkipTopBlocksBase::SkipTopBlocksBase;

    static constexpr u32 kBootBlocks = 4;

    struct BootEntry {
        u32 kind;
        u32 block;
    };

    void NewDevicesNotify() override;

    BootEntry m_boot_entries[16];
    u8* m_workspace;

protected:
    struct AreaLayout {
        u32 bytes;      // the boot area
        u32 pages;      // pages of each boot block that carry it
        u32 sectorGap;  // spare bytes after each 512 data bytes
    };
    virtual AreaLayout Area() const = 0;

    // Work buffer, the image's area into copy 0, the signature and the
    // entries. Errors at `where`: 545 a work buffer too small, 552 an image
    // too short, 40 a wrong signature (after `onBadSignature`) or an entry
    // naming a block beyond the device.
    void ReadBootArea(SourcePlace where);
    virtual void OnBadSignature() {}
    u8* SocketArea(int socket) const { return m_workspace + Area().bytes * u32(socket + 1); }
    // The fields every such area gets: block 52, count 68, used entries.
    void PatchCommonFields(int socket);
    bool IsBootPage(u32 block, u32 page) const {
        return block + kBootBlocks >= m_dev_blocks && block < m_dev_blocks && page < Area().pages;
    }
    // Programmed blocks: below D - B - 4 and the boot blocks (flag on);
    // checks that the layout fits this device first.
    void CheckBootLayout(SourcePlace where);
};
