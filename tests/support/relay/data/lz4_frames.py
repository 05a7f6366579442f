# An independent reader of relay frames: each file named on the command line
# holds one frame as it went over the wire (24-byte header, payload). The LZ4
# block of a window image or of a file is unpacked with python3-lz4 and
# written beside the frame as <frame>.out (a file's name as <frame>.name).
# Anything malformed ends the script with status 1.
import struct
import sys

import lz4.block

MAGIC = b"\xb2" * 4
WINDOWS_BLOB = 17
FILE_TO_VIEWER = 65


def fail(path, why):
    print(f"{path}: {why}")
    sys.exit(1)


def window_blob(path, payload):
    if len(payload) < 22 or payload[0:2] != b"\x01\x00":
        fail(path, "bad window head")
    x, y, width, height, packed = struct.unpack_from("<iiiiI", payload, 2)
    if width <= 0 or height <= 0 or 22 + packed != len(payload):
        fail(path, f"bad window sizes {width}x{height} packed {packed} of {len(payload)}")
    return lz4.block.decompress(payload[22:], uncompressed_size=width * height * 3), None


def file_to_viewer(path, payload):
    if len(payload) < 12:
        fail(path, "short file head")
    size, packed, name_length = struct.unpack_from("<III", payload, 0)
    if 12 + name_length + packed != len(payload):
        fail(path, f"bad file sizes: packed {packed}, name {name_length}, payload {len(payload)}")
    name = payload[12:12 + name_length]
    return lz4.block.decompress(payload[12 + name_length:], uncompressed_size=size), name


READERS = {WINDOWS_BLOB: window_blob, FILE_TO_VIEWER: file_to_viewer}

for path in sys.argv[1:]:
    with open(path, "rb") as f:
        frame = f.read()
    if len(frame) < 24 or frame[0:4] != MAGIC:
        fail(path, "no frame header")
    version, kind, length = struct.unpack_from("<HHI", frame, 4)
    if version != 1 or 24 + length != len(frame):
        fail(path, f"version {version}, length {length} of {len(frame) - 24}")
    if kind not in READERS:
        fail(path, f"type {kind} carries no block")
    try:
        data, name = READERS[kind](path, frame[24:])
    except lz4.block.LZ4BlockError as e:
        fail(path, f"LZ4: {e}")
    with open(path + ".out", "wb") as f:
        f.write(data)
    if name is not None:
        with open(path + ".name", "wb") as f:
            f.write(name)
