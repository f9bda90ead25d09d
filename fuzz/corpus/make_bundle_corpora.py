#!/usr/bin/env python3
# Writes the seed corpora of custom_manifest_fuzz and bundle_file_fuzz: well-formed files made by this
# independent writer (Python's zlib and gzip), and damaged ones for each check of the readers.
import gzip, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def varint(n):
    out = b""
    while n >= 0x80:
        out += bytes([(n & 0x7F) | 0x80])
        n >>= 7
    return out + bytes([n])


def string(s):
    b = s.encode() if isinstance(s, str) else s
    return varint(len(b)) + b


def payload(entries):
    # entries: (name, [dependency indices], hash text, size, flag)
    out = struct.pack("<i", len(entries))
    out += b"".join(string(e[0]) for e in entries)
    out += b"".join(struct.pack("<i", len(e[1])) for e in entries)
    out += b"".join(struct.pack("<i", d) for e in entries for d in e[1])
    out += b"".join(string(e[2]) for e in entries)
    out += b"".join(struct.pack("<q", e[3]) for e in entries)
    out += b"".join(bytes([e[4]]) for e in entries)
    return out


def gz(data):
    return gzip.compress(data, mtime=0)


H1, H2 = "0" * 31 + "1", "0123456789abcdef0123456789abcdef"
pair = [("common", [], H1, 1234, 0), ("chara/face", [0], H2, 5678, 1)]
chain = [("b%d" % i, [i + 1] if i < 49 else [], H1, i, 0) for i in range(50)]
manifests = {
    "pair.gz": gz(payload(pair)),
    "pair_payload": payload(pair),
    "empty.gz": gz(b"\0\0\0\0"),
    "chain.gz": gz(payload(chain)),
    "two_members.gz": gz(payload(pair)[:20]) + gz(payload(pair)[20:]),
    "cycle": payload([("a", [1], H1, 1, 0), ("b", [0], H1, 1, 0)]),
    "self": payload([("a", [0], H1, 1, 0)]),
    "ref_out_of_range": payload([("a", [5], H1, 1, 0)]),
    "ref_negative": payload([("a", [-1], H1, 1, 0)]),
    "short_hash": payload([("a", [], H1[:31], 1, 0)]),
    "unsafe_name": payload([("../x", [], H1, 1, 0)]),
    "duplicate": payload([("a", [], H1, 1, 0), ("a", [], H1, 1, 0)]),
    "negative_count": struct.pack("<i", -5),
    "huge_count": struct.pack("<i", 0x7FFFFFFF) + b"\x01a",
    "long_varint": struct.pack("<i", 1) + b"\x80\x80\x80\x80\x80\x01" + b"x" * 60,
    "truncated.gz": gz(payload(pair))[:-9],
    "trailing.gz": gz(payload(pair)) + b"junk",
    "bad_crc.gz": gz(payload(pair))[:-8] + b"\0\0\0\0" + gz(payload(pair))[-4:],
}


def bundle(name, assets, version=1):
    # assets: (kind, path, raw bytes)
    streams = [zlib.compress(raw, 9) for _, _, raw in assets]
    index = string(name) + struct.pack("<I", len(assets))
    for (kind, path, raw), stream in zip(assets, streams):
        index += bytes([kind]) + string(path) + struct.pack("<QQ", len(stream), len(raw))
    return b"ZELKBNDL" + struct.pack("<IQ", version, len(index)) + index + b"".join(streams)


sample = bundle("stages", [(2, "templates/Stage.json", b'{"object": {"name": "Stage"}}'),
                           (6, "notes/readme.txt", b"hello " * 100),
                           (4, "images/dot.png", b"\x89PNG\r\n\x1a\n")])
bundles = {
    "sample": sample,
    "empty": bundle("empty", []),
    "manifest": bundle("Linux", [(3, "AssetBundleManifest.json",
                                  b'{"type": "Engine.AssetBundleManifest", "fields": {"bundles": []}}')]),
    "version2": bundle("x", [], version=2),
    "bad_magic": b"ZELKBNDX" + sample[8:],
    "truncated": sample[:-5],
    "trailing": sample + b"x",
    "unknown_kind": bundle("x", [(9, "a", b"a")]),
    "unsafe_path": bundle("x", [(6, "../a", b"a")]),
    "damaged_payload": sample[:-12] + bytes(b ^ 0x55 for b in sample[-12:-6]) + sample[-6:],
    "index_past_end": sample[:12] + struct.pack("<Q", 1 << 40) + sample[20:],
    "header_only": sample[:20],
}

for folder, files in (("custom_manifest", manifests), ("bundle_file", bundles)):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(HERE, folder, name), "wb") as f:
            f.write(data)
