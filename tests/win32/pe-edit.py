#!/usr/bin/env python3
"""Reads and edits the few PE fields the Windows signature table needs:
  pe-edit.py section FILE      file offset of the first section's raw data
  pe-edit.py checksum FILE     file offset of the optional header's checksum
  pe-edit.py table FILE        file offset and size of the certificate table
  pe-edit.py two-entries IN OUT  the certificate table with its entry twice
  pe-edit.py signed-digest FILE  file offset of the SHA-256 image digest inside the signature
  pe-edit.py forge IN OUT OFFSET  a byte changed at OFFSET and the signed SHA-256 image digest
                                 made to match it (only the signer's own digest can tell)
"""
import hashlib
import struct
import sys

DIGEST_MARKER = bytes.fromhex("060960864801650304020105000420")


def layout(data):
    pe = struct.unpack_from("<I", data, 60)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directory = optional + (96 if magic == 0x10B else 112)
    entry = directory + 4 * 8
    first_section = optional + optional_size
    raw = struct.unpack_from("<I", data, first_section + 20)[0]
    return {"checksum": optional + 64, "entry": entry, "section": raw}


def main():
    command, path = sys.argv[1], sys.argv[2]
    data = bytearray(open(path, "rb").read())
    where = layout(data)
    if command in ("section", "checksum"):
        print(where[command])
    elif command == "table":
        print(*struct.unpack_from("<II", data, where["entry"]))
    elif command == "two-entries":
        offset, size = struct.unpack_from("<II", data, where["entry"])
        table = data[offset:offset + size]
        data += table
        struct.pack_into("<II", data, where["entry"], offset, size * 2)
        open(sys.argv[3], "wb").write(data)
    elif command == "signed-digest":
        offset, size = struct.unpack_from("<II", data, where["entry"])
        # A DigestInfo's SHA-256 identifier followed by a 32-byte octet string.
        print(data.index(DIGEST_MARKER, offset) + len(DIGEST_MARKER))
    elif command == "forge":
        offset, size = struct.unpack_from("<II", data, where["entry"])
        data[int(sys.argv[4])] ^= 1
        image = hashlib.sha256()
        image.update(data[:where["checksum"]])
        image.update(data[where["checksum"] + 4:where["entry"]])
        image.update(data[where["entry"] + 8:offset])
        at = data.index(DIGEST_MARKER, offset) + len(DIGEST_MARKER)
        data[at:at + 32] = image.digest()
        open(sys.argv[3], "wb").write(data)
    else:
        sys.exit("unknown command " + command)


main()
