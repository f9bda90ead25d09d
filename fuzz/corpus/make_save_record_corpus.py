#!/usr/bin/env python3
# Writes the seed corpus of save_record_fuzz: stored entries made with the fuzz key (through the
# openssl command, independent of our code), damaged ones and junk.
import base64, os, subprocess

KEY = b"PlumeFuzzKey0123"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "save_record")

def entry(plain, iv):
    padded = plain + b"\0" * ((-len(plain)) % 16)
    cipher = subprocess.run(["openssl", "enc", "-aes-128-cbc", "-K", KEY.hex(), "-iv", iv.hex(), "-nopad"],
                            input=padded, capture_output=True, check=True).stdout
    return base64.b64encode(iv + cipher)

iv = bytes(range(16))
valid = entry(b'{"stageID":5}', iv)
files = {
    "valid_stage5": valid,
    "valid_stage_large": entry(b'{"stageID":2147483647}', bytes(16)),
    "valid_empty_object": entry(b"{}", iv),
    "wrong_type": entry(b'{"stageID":"five"}', iv),
    "not_json": entry(b"hello world", iv),
    "truncated_base64": valid[:-3],
    "truncated_blocks": base64.b64encode(base64.b64decode(valid)[:16 + 8]),
    "iv_only": base64.b64encode(iv),
    "short": base64.b64encode(b"abc"),
    "junk": b"\xff\xfe not base64 at all \x00\x01",
    "empty": b"",
}
os.makedirs(OUT, exist_ok=True)
for name, data in files.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
