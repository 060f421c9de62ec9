// What the two table-block skip schemes share: each socket skips its own bad
// blocks, and with "device blocks offset" 0 one logical block beyond the
// image, the table block, lands on the socket's first good block and holds
// in every page a table of that socket's bad blocks:
//
//   header text (13 bytes), 0x00, FF FF, count = listed bad blocks + 1
//   (one byte or two, low byte first), 00 00, then each listed bad block as
//   16 bits, low byte first; 0xFF to the end of main and spare area.
//
// Image block L takes the (L + offset + 2)-th good block of each socket.
// Not a scheme of its own: it registers nothing and writes no trace.
#pragma once

#include "BBMgr_Skip.h"
#include "SocketBuffers.h"

class SkipTableBlockBase : public BBMgr_Skip {
public:
    // How a member's table page opens.
    struct TableFormat {
        const char* header;  // 13 characters, no terminator written
        u32 countBytes;      // 1 or 2
    };

    SkipTableBlockBase(const BB_SCHEME_PARAMS& params, u32 markOffset, const TableFormat& format);

    u32 NumBlocksProgGet() override;
    // The image blocks, without the table block.
    u32 NumBlocksReadGet() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // The base checks, then every socket's table page; a socket on which the
    // last image block the job programs would lie past the device end fails
    // alone, and its translations give kNoBlock.
    bool BadBlocksReadNotify() override;

    // The logical block of the table, or kNoBlock when the offset leaves none.
    u32 TableBlock();

    SocketBuffers<u8> m_TableBuf;
    u32 m_DevBlocksOffset;
    // The setting that holds the offset.
    static const char* const m_spec_func_offset;

protected:
    // The base set-up, one table page per socket and the offset; the
    // refusals name the member's place `caller`.
    void InitializeTable(SourcePlace caller);
    // The table block's pages are the socket's table page; error 40 at the
    // member's place `caller` for a block or page beyond the program range.
    void TablePageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window,
                          SourcePlace caller);

private:
    // Image blocks that fit: the device blocks less the offset and the most
    // bad blocks a socket may have.
    u32 ImageBlocksThatFit() const;
    // The device block of logical block `logical` on `socket`.
    u32 DeviceBlock(int socket, u32 logical);
    // The highest image block below ImageBlocksThatFit that the host
    // selects for programming, or kNoBlock.
    u32 LastProgrammedImageBlock() const;
    bool FailSocketsPastTheDeviceEnd();
    u32 TableBytes() const;
    void BuildTablePage(int socket);

    TableFormat m_format;
    u32 m_FailedSockets = 0;  // sockets failed at this power-up
};
