"""Layout seeds of the scheme target (written by fuzz/make_corpus.py).

Each seed is a valid job of a layout the scheme's conformance fixture does
not carry: a file-system area and its regions, partitions placed by block
budgets, table pages read back. It starts from the fixture like every
input (settings not named keep the fixture's value, the image is the
fixture's) and gives the settings and image bytes the layout needs, in the
scheme target's input layout (fuzz/scheme_fuzz.cpp's header comment).
"""
import struct

PAGE = 2048 + 64   # bytes of an image page of this device: main and spare
BLOCK = 64 * PAGE  # bytes of an image block
KEEP = object()    # a setting left at the fixture's value


def le32(value):
    return list(struct.pack("<I", value & 0xFFFFFFFF))


def le16(value):
    return list(struct.pack("<H", value & 0xFFFF))


def words(*values):
    """Little-endian u32s, as the image's tables hold them."""
    return [b for v in values for b in le32(v)]


class Seeds:
    """Builds the inputs of one run of make_corpus.py."""

    def __init__(self, ids, names):
        self.ids, self.names, self.inputs = ids, names, {}

    def add(self, scheme_id, tag, settings=None, image=(), shape=0, bad=(), limit=20, read_back=(), queried=()):
        """One input: `settings` maps a setting name to a number, a text or
        None (absent); `image` lists (byte offset, bytes) changes; `bad` lists
        (socket mask, block) factory bad blocks; `read_back` lists (page
        index, word, value) changes to the pages the second scan reads;
        `queried` up to four logical blocks whose page data (of two blocks
        each) is asked."""
        settings = dict(settings or {})
        out = [self.ids.index(scheme_id), limit, shape, len(bad)]
        for mask, block in bad:
            out += [mask] + le16(block)
        out.append(len(queried))
        for block in queried:
            out += le16(block)
        for name in self.names[scheme_id]:
            value = settings.pop(name, KEEP)
            if value is KEEP:
                out.append(0)
            elif value is None:
                out.append(1)
            elif isinstance(value, str):
                out += [6, len(value)] + list(value.encode())
            else:
                out += [4] + le32(value)
        if settings:
            raise KeyError("scheme %d reads no setting %s" % (scheme_id, sorted(settings)))
        out.append(len(read_back))
        for page, word, value in read_back:
            out += [page] + le16(word) + [value]
        for offset, data in image:
            data = list(data)
            for at in range(0, len(data), 255):
                chunk = data[at:at + 255]
                out += le32(offset + at) + [len(chunk)] + chunk
        self.inputs["%d-%s" % (scheme_id, tag)] = out


def mtk_v310_file_system(seeds):
    """Scheme 232: the image's description names a file-system image whose
    disk opens with a region header (48 bytes) and its entry list; each entry
    names a device block (bits 31..8) and its group (bits 7..0)."""
    image_table = 128  # the description's image table: 16-byte entries
    fs = 4             # the file-system attribute of an image entry

    def header(groups, entries, data, reserved, table_bytes):
        return words(0, groups, entries, data, 0, reserved, 0, table_bytes) + [0] * 16

    # The last code image (block 7) becomes a one-block disk: its map block.
    seeds.add(232, "fs-one-block", image=[(image_table + 32, words(7, 1, fs, 0)),
                                          (7 * BLOCK, header(1, 1, 0, 0, 64) + words(60 << 8))])
    # Blocks 5-7 become a disk of one region: a map block, two data blocks in
    # two groups and one reserved block for each group.
    region = header(2, 4, 2, 2, 64) + words(60 << 8, 61 << 8 | 1, 62 << 8, 63 << 8 | 1)
    two_images = [(46, le16(2)), (image_table + 16, words(5, 3, fs, 0)), (5 * BLOCK, region)]
    seeds.add(232, "fs-region", image=two_images)
    # Bad data blocks on some sockets take the reserved blocks of their group.
    seeds.add(232, "fs-region-bad", image=two_images, bad=[(0x3, 60), (0x5, 61), (0x1, 62)])
    # A mapping table of several pages.
    seeds.add(232, "fs-region-table", image=[(46, le16(2)), (image_table + 16, words(5, 3, fs, 0)),
                                             (5 * BLOCK, header(2, 4, 2, 2, 5000) + region[48:])])


def mtk_v310_image_kinds(seeds):
    """Scheme 232's code images with the attributes the fixture leaves
    out: the block table in page 1, a rotated table block, block budgets,
    and the U- and B-images that end the code images."""
    image_table = 128
    kinds = {
        "table-page1": [(image_table + 16, words(5, 2, 0x21, 0))],
        "rotated": [(image_table + 16, words(5, 2, 0x41, 0))],
        "budgets": [(image_table + 16, words(5, 2, 0x01, 3)), (image_table + 32, words(7, 1, 0, 2))],
        "u-b-images": [(image_table + 16, words(5, 2, 0x11, 0)), (image_table + 32, words(7, 1, 0x80, 0))],
        "b-image": [(image_table + 32, words(7, 1, 0x80, 0))],
        "boot-budgets": [(64, words(1, 2, 0, 3, 3, 1, 0, 2))],
    }
    for tag, image in kinds.items():
        seeds.add(232, tag, image=image)
        seeds.add(232, tag + "-bad", image=image, bad=[(0x1, 1), (0x3, 5), (0x6, 6), (0x8, 40)])


def mtk_fdm45_budget(seeds):
    """Scheme 157 in the budget arrangement ("Feature set" bit 0 clear): the
    code partitions after the first two are placed by their block budgets,
    the list block carries the header, space and list pages."""
    placed = {"Feature set": 2,
              "MTK Partition 3 Start": 6, "MTK Partition 3 Size": 2, "MTK Partition 3 CodeFlag": 1,
              "MTK Partition 3 MRFlag": 0, "MTK Partition 3 Max blocks": 4,
              "MTK Partition 4 Start": 10, "MTK Partition 4 Size": 256, "MTK Partition 4 CodeFlag": 0,
              "MTK Partition 4 MRFlag": 0, "MTK Partition 4 Max blocks": 8}
    seeds.add(157, "budget", settings=placed)
    seeds.add(157, "budget-bad", settings=placed, bad=[(0x1, 4), (0x3, 6), (0x4, 7)])
    with_budget = dict(placed, **{"MTK Partition 2 Max blocks": 4, "MTK Partition 2 MRFlag": 2})
    seeds.add(157, "budget-resb", settings=with_budget, bad=[(0x2, 3)])


def mtk_wct_file_system(seeds):
    """Schemes 178 and 185 with a file-system area. The older flash driver's
    layout (178) reads the area's block count at "Map Table Offset" and the
    values of its logical blocks after it, with the pattern page before it;
    the newer one (185) reads region headers at the area's image blocks."""
    offset = 7 * BLOCK + PAGE
    fmd4 = {"FielSystem Start Block": 8, "FielSystem Start Physical Block": 512,
            "FileSystem Physical number of Blocks": 256, "Map Table Offset": offset}
    seeds.add(178, "fs", settings=fmd4, image=[(offset, words(4, 0, 1, 2, 3))])
    seeds.add(178, "fs-bad", settings=fmd4, image=[(offset, words(4, 0, 1, 2, 3))],
              bad=[(0x1, 512), (0x3, 513), (0x2, 515)])
    two_regions = dict(fmd4, **{"FileSystem Physical number of Blocks": 512})
    seeds.add(178, "fs-regions", settings=two_regions, image=[(offset, words(5, 0, 1, 2, 244, 245))],
              bad=[(0x4, 768)])

    # 185: partition 2 shrinks to block 5; the area's disk is image blocks 6
    # and 7, one region of a map block and one data block, with one reserved
    # block. Its block count is the u32 at "Map Table Offset" (919552).
    fmd5 = {"MTK Partition 2 Size": 1, "FielSystem Start Block": 6, "FielSystem Start Physical Block": 16,
            "FileSystem Physical number of Blocks": 256}
    region = words(0, 1, 2, 1, 0, 1, 0, 64) + [0] * 16 + words(20 << 8, 21 << 8)
    image = [(919552, words(2)), (6 * BLOCK, region)]
    seeds.add(185, "fs", settings=fmd5, image=image)
    seeds.add(185, "fs-bad", settings=fmd5, image=image, bad=[(0x3, 20), (0x1, 21)])


def mtk_wct_extra_header(seeds):
    """Schemes 178 and 185 in feature mode 1: the extra header's two device
    blocks ("Ex-Header Block", low and high half) and its offset in them
    ("Ex-Header Addr"); the first partition of attribute 0x04 opens the file
    system, whose disk the newer layout reads as regions."""
    mode_one = {"Feature set": 1, "Ex-Header Block": 2 << 16 | 1, "Ex-Header Addr": 0,
                "MTK Partition 2 Attribute": 4}
    # The older layout keeps its pattern page before "Map Table Offset".
    older = dict(mode_one, **{"Map Table Offset": 7 * BLOCK + PAGE})
    seeds.add(178, "extra-header", settings=older)
    seeds.add(178, "extra-header-split", settings=dict(older, **{"Ex-Header Addr": 2048 - 64}))
    # 185: the disk is partition 2 (image blocks 5-7): one region of a map
    # block and two data blocks, with one reserved block.
    region = words(0, 1, 3, 2, 0, 2, 0, 64) + [0] * 16 + words(20 << 8, 21 << 8, 22 << 8)
    seeds.add(185, "extra-header", settings=mode_one, image=[(5 * BLOCK, region)])
    seeds.add(185, "extra-header-bad", settings=mode_one, image=[(5 * BLOCK, region)], bad=[(0x1, 20), (0x2, 21)])


def icera_partitions(seeds):
    """Schemes 152 and 240 with five file-system partitions: each start
    above the one before, some with a block count, the last to the end."""
    five = {"ICERA: Filesystem Start Block": 16, "ICERA: Filesystem 1st Partition Blocks": 40,
            "ICERA: Filesystem 2nd Partition Start Block": 100, "ICERA: Filesystem 2nd Partition Blocks": 50,
            "ICERA: Filesystem 3rd Partition Start Block": 200, "ICERA: Filesystem 3rd Partition Blocks": 150,
            "ICERA: Filesystem 4th Partition Start Block": 400, "ICERA: Filesystem 4th Partition Blocks": 100,
            "ICERA: Filesystem 5th Partition Start Block": 600}
    for scheme_id in (152, 240):
        seeds.add(scheme_id, "partitions", settings=five, bad=[(0x1, 17), (0x2, 101), (0x4, 450)])
        # The 2nd partition's blocks run into the 3rd's start.
        seeds.add(scheme_id, "overlap", settings=dict(five, **{"ICERA: Filesystem 2nd Partition Blocks": 150}))


def long_bad_block_lists(seeds):
    """Long bad-block lists, whose event-log lines are cut at commas."""
    run = [(0x1, 100 + 3 * k) for k in range(40)] + [(0xE, 700 + k) for k in range(7)]
    for scheme_id in seeds.ids[:4]:
        seeds.add(scheme_id, "many-bad", bad=run, limit=63)


def table_partition_pages(seeds):
    """Scheme 183 on the 4,096 + 224-byte geometry (kGeometries[6]): the
    page data of its eight table blocks (from "SPWT:Table Partition Start
    Block", 64 unless set), the special page's free list included."""
    for tag, bad in (("tables", []), ("tables-bad", [(0x1, 65), (0x6, 900), (0x8, 1990)])):
        seeds.add(183, tag, shape=6, bad=bad, queried=(64, 66, 68, 70))


def mixed_style_reverse_skip(seeds):
    """Scheme 156 with partition 2 (blocks 4-6) in the reverse-skip map
    style: its two data blocks counted down from its End."""
    reverse = {"QMP Partition 2 Style": 2}
    seeds.add(156, "reverse-skip", settings=reverse)
    seeds.add(156, "reverse-skip-bad", settings=reverse, bad=[(0x1, 6), (0x2, 5), (0x4, 4)])


LAYOUTS = [table_partition_pages, mixed_style_reverse_skip, mtk_v310_file_system, mtk_v310_image_kinds,
           mtk_fdm45_budget, mtk_wct_file_system, mtk_wct_extra_header, icera_partitions, long_bad_block_lists]


# Dictionary entries: an image entry of the file-system attribute, a region
# header of one group and one entry, region entries (block << 8 | group), the
# V310 description's version words and the FDM 4.5 list header.
DICTIONARY = [bytes(words(7, 1, 4, 0)), bytes(words(0, 1, 1, 0, 0, 0, 0, 64)), bytes(words(60 << 8, 61 << 8 | 1)),
              bytes(le16(0x500) + le16(3) + le32(1)), b"MTK_FOTA_SUPER_BLOCK_HEADER_V01"]


def write_all(ids, names, write, folder):
    seeds = Seeds(ids, names)
    for layout in LAYOUTS:
        layout(seeds)
    for name, data in seeds.inputs.items():
        write(folder, name, data)
    return len(seeds.inputs)
