#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora and their dictionary.

    fuzz/make_corpus.py [build/fuzz/scheme_fuzz]   (from the repository's top folder)

fuzz/corpus/scheme/ and fuzz/corpus/job/ get a few valid inputs per
registered scheme: each starts from the scheme's conformance fixture (an
input that ends early leaves every setting at the fixture's value and the
image as the fixture has it), once as it is, once with factory bad blocks at
the device's ends, once on another geometry (scheme target) or FPGA path (job
target). fuzz/nand.dict holds the setting names, their typical values in the
targets' record forms, and the patterns and magic numbers the schemes' own
formats carry. Run it again after a scheme is registered or a fixture
changes; the files are kept in the repository.

Given the built scheme target, it also writes the layout seeds: inputs that
set the settings and image bytes of a layout the fixture does not carry (a
file-system area, regions, a placed partition), in the forms the scheme's
code reads. Their setting records follow the order of the scheme's setting
names, which the target prints (NANDMOD_FUZZ_NAMES=1).
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

import layout_seeds

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def registry_ids():
    """Scheme ids in registry order, from the registration rows' comments."""
    text = open(os.path.join(TOP, "bbm", "SchemeList.cpp")).read()
    rows = re.findall(r"/\* row (\d+), id (\d+) \*/", text)
    rows.sort(key=lambda r: int(r[0]))
    return [int(i) for _, i in rows]


def fixture(scheme_id):
    path = os.path.join(TOP, "tests", "conformance", "fixtures", "%d.txt" % scheme_id)
    settings, max_bad = {}, 20
    for line in open(path):
        line = line.strip()
        m = re.match(r"#@\s*max-bad\s+(\d+)", line)
        if m:
            max_bad = int(m.group(1))
        if not line or line.startswith("#") or "=" not in line:
            continue
        name, value = line.split("=", 1)
        settings[name.strip()] = value.strip()
    return settings, max_bad


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def bad_blocks(entries):
    """The scheme target's bad-block list: count, then mask and u16 block."""
    out = [len(entries)]
    for mask, block in entries:
        out += [mask, block & 0xFF, block >> 8]
    return out


GEOMETRIES = 8  # the scheme target's kGeometries


def scheme_corpus(ids):
    folder = os.path.join(TOP, "fuzz", "corpus", "scheme")
    no_more_blocks = [0]
    for index, scheme_id in enumerate(ids):
        _, max_bad = fixture(scheme_id)
        limit = min(max_bad, 63)
        # byte 2: geometry (low bits) and host operation (bits 4-6)
        for geometry in range(GEOMETRIES):
            write(folder, "%d-g%d" % (scheme_id, geometry), [index, limit, geometry] + bad_blocks([]) + no_more_blocks)
        # bit 3: a large work space, for the schemes that stage blocks in it
        write(folder, "%d-g3-space" % scheme_id, [index, limit, 0x0B] + bad_blocks([]) + no_more_blocks)
        write(folder, "%d-bad" % scheme_id,
              [index, limit, 0x00] + bad_blocks([(0x1, 5), (0x2, 1023), (0x4, 1022), (0x8, 1)]) + no_more_blocks)
        write(folder, "%d-verify" % scheme_id, [index, limit, 0x20] + bad_blocks([(0x3, 2)]) + no_more_blocks)


def job_corpus(ids):
    folder = os.path.join(TOP, "fuzz", "corpus", "job")
    erase_program_verify = 0x1 | 0x2 | 0x4 | 0x8
    for index, scheme_id in enumerate(ids):
        # byte 1 operations, byte 2 FPGA (modulo 3) and sockets (high nibble),
        # byte 3 image blocks, byte 4 faults (kind 0 = factory bad block)
        write(folder, "%d" % scheme_id, [index, erase_program_verify, 0x11, 0x00, 0x00])
        write(folder, "%d-bad" % scheme_id,
              [index, erase_program_verify, 0x32, 0x01, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x01])
        write(folder, "%d-read" % scheme_id, [index, 0x10 | 0x4, 0xF0, 0x02, 0x00])


def dictionary(ids):
    entries = set()
    names, values = set(), set()
    for scheme_id in ids:
        settings, _ = fixture(scheme_id)
        for name, value in settings.items():
            names.add(name)
            if re.fullmatch(r"0x[0-9A-Fa-f]+|\d+", value):
                values.add(int(value, 0) & 0xFFFFFFFF)
    values |= {0, 1, 2, 3, 4, 8, 16, 20, 63, 64, 1000, 1019, 1020, 1021, 1022, 1023, 1024, 2048, 4096,
               0xFFFF, 0xFFFFFFFF}
    for name in names:
        entries.add(name.encode())
    for v in values:
        entries.add(b"\x04" + struct.pack("<I", v))  # a setting record: 32-bit value
        if v < 0x10000:
            entries.add(b"\x02" + struct.pack("<H", v))  # a setting record: small number
        entries.add(struct.pack("<I", v))
        entries.add(struct.pack(">I", v))
    # The schemes' own patterns and magic numbers, as images and tables carry them.
    for folder, _, files in os.walk(os.path.join(TOP, "bbm")):
        for file in files:
            if not file.endswith((".cpp", ".h")):
                continue
            text = open(os.path.join(folder, file), errors="replace").read()
            for s in re.findall(r'"([A-Za-z0-9_.#]{3,32})"', text):
                if not s.endswith((".h", ".cpp")):
                    entries.add(s.encode())
            for m in re.findall(r"constexpr u32 k\w*(?:Magic|Signature|Pattern|Tag)\w* = (0x[0-9A-Fa-f]+)", text):
                v = int(m, 16)
                entries.add(struct.pack("<I", v))
                entries.add(struct.pack(">I", v))
    # The words the layout seeds' headers and tables are made of.
    entries |= set(layout_seeds.DICTIONARY)
    lines = []
    for e in sorted(entries):
        lines.append('"' + "".join(chr(b) if 32 <= b < 127 and chr(b) not in '"\\' else "\\x%02X" % b
                                   for b in e) + '"')
    with open(os.path.join(TOP, "fuzz", "nand.dict"), "w") as f:
        f.write("# Setting names, typical values and the schemes' patterns (fuzz/make_corpus.py)\n")
        f.write("\n".join(lines) + "\n")


def main():
    ids = registry_ids()
    scheme_corpus(ids)
    job_corpus(ids)
    dictionary(ids)
    print("%d schemes: corpus and dictionary written" % len(ids))
    if len(sys.argv) > 1:
        count = layout_seeds.write_all(ids, setting_names(sys.argv[1]), write,
                                       os.path.join(TOP, "fuzz", "corpus", "scheme"))
        print("%d layout seeds written" % count)


def setting_names(target):
    """Each scheme's setting names in the order of its input's records."""
    env = dict(os.environ, NANDMOD_FUZZ_NAMES="1")
    with tempfile.TemporaryDirectory() as empty:
        out = subprocess.run([target, "-runs=0", empty], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, universal_newlines=True, check=True).stdout
    names = {}
    for line in out.splitlines():
        if line.startswith("scheme "):
            fields = line.split("\t")
            names[int(fields[0].split()[1])] = fields[1:]
    return names


if __name__ == "__main__":
    main()
