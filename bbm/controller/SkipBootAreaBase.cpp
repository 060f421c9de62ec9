/*
 * Gives each socket a private boot area that names that socket's own device blocks. ReadBootArea
 * brings the image's area into copy 0 of the work buffer and keeps its table entries;
 * NewDevicesNotify renews the socket copies from copy 0, and PatchCommonFields then writes mapped
 * block numbers and the bad-block count into one copy. Patching reads m_BlockMap and m_bb_listed,
 * so both must already describe the present devices.
 */
#include "SkipBootAreaBase.h"

#include <cstring>

#include "DpsBootStructure.h"
#include "ModuleNames.h"

void SkipBootAreaBase::CheckBootLayout(SourcePlace where) {
    const AreaLayout area = Area();
    // Logical block D - B - 4 (the boot area's field 52) must exist.
    if (m_dev_blocks < m_blk_bad_max + kBootBlocks)
        ErrorRaise(ERR_LAYOUT, where.line, where.file, "Device too small for the boot blocks");
    // The boot pages are handed out from the socket's copy of the area, so
    // they must lie inside it; smaller pages carry only its first part.
    if (area.pages > m_pages_per_blk || area.pages * m_page_bytes > area.bytes)
        ErrorRaise(ERR_LAYOUT, where.line, where.file, "Page size does not fit the boot area");
}

void SkipBootAreaBase::ReadBootArea(SourcePlace where) {
    const u32 bytes = Area().bytes;
    void* space = nullptr;
    const u32 size = m_api_p->WorkSpaceGet(&space);
    if (!space || size < 5 * bytes)
        ErrorRaise(ERR_DEVICE_VALUE, where.line, where.file, "Work Space not large enough, check Database !!!");
    m_workspace = static_cast<u8*>(space);
    u8* data = m_workspace;
    const u32 offset = m_page_bytes * m_pages_per_blk * (m_dev_blocks - kBootBlocks);
    if (m_api_p->ImageDataRead(offset, &data, bytes) < bytes || !data)
        ErrorRaise(ERR_LAYOUT, where.line, where.file, "The image ends before its boot area");
    // The read can leave data pointing at storage other than the buffer offered; the area is then
    // moved into copy 0, where the later steps expect it.
    if (data != m_workspace) std::memmove(m_workspace, data, bytes);

    DpsBootStructure dps(m_workspace, bytes, Area().sectorGap);
    if (!dps.HasSignature()) {
        OnBadSignature();
        ErrorRaise(ERR_SCHEME, where.line, where.file, nullptr);
    }
    for (u32 e = 0; e < DpsBootStructure::kEntries; ++e) {
        m_boot_entries[e] = {dps.EntryKind(e), dps.EntryBlock(e)};
        // The block indexes the socket maps: one beyond the device is refused.
        if (m_boot_entries[e].kind != DpsBootStructure::kUnusedKind && m_boot_entries[e].block >= m_dev_blocks) {
            EventLogPostf("Boot table entry %u names block %u beyond the device", unsigned(e),
                          unsigned(m_boot_entries[e].block));
            ErrorRaise(ERR_SCHEME, where.line, where.file, nullptr);
        }
    }
}

void SkipBootAreaBase::NewDevicesNotify() {
    BBMgr_Skip::NewDevicesNotify();
    if (!m_workspace) return;
    // Starting again from copy 0 drops the numbers patched in for the previous devices.
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memcpy(SocketArea(s), m_workspace, Area().bytes);
}

void SkipBootAreaBase::PatchCommonFields(int socket) {
    DpsBootStructure dps(SocketArea(socket), Area().bytes, Area().sectorGap);
    dps.SetBootBlock(m_BlockMap[socket][m_dev_blocks - m_blk_bad_max - kBootBlocks]);
    dps.SetBadBlockCount(m_bb_listed[socket]);
    // The logical block comes from m_boot_entries, not from the socket's copy, so a second call
    // maps the same logical block again instead of an already mapped number.
    for (u32 e = 0; e < DpsBootStructure::kEntries; ++e)
        if (m_boot_entries[e].kind != DpsBootStructure::kUnusedKind)
            dps.SetEntryBlock(e, m_BlockMap[socket][m_boot_entries[e].block]);
}
