#!/usr/bin/env python3
# Writes the seed corpus of network_response_fuzz: answer bodies sealed with the fuzz key through
# the openssl command and Python's gzip (independent of our code), damaged ones and junk. The first
# byte of each file is the target's mode: 0 = the target signs the body, 1 = a header comes first.
import base64, gzip, os, subprocess

KEY = b"FuzzKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "network_response")

def base64_envelope(plain, iv=bytes(range(16)), key=KEY):
    cipher = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key[:32].hex(), "-iv", iv.hex()],
                            input=plain, capture_output=True, check=True).stdout
    return base64.b64encode(iv + cipher)

def sealed(plain, **kw):
    return gzip.compress(base64_envelope(plain, **kw), mtime=0)

gate = (b'{"timestamp":1700000000,"message":"","data":{"sessionid":"","shared_key":"","uid":"","pwd":"",'
        b'"url_update":"","ep_api":"http://127.0.0.1:8765/","ep_res":"r","ep_webview":"w","res_ver":"1","manifest_ver":"1"}}')
valid = sealed(gate)
files = {
    "gate_open": b"\0" + valid,
    "no_data": b"\0" + sealed(b'{"timestamp":5,"message":"m"}'),
    "data_null": b"\0" + sealed(b'{"timestamp":null,"data":null}'),
    "empty_object": b"\0" + sealed(b"{}"),
    "wrong_type": b"\0" + sealed(b'{"timestamp":"soon"}'),
    "out_of_range": b"\0" + sealed(b'{"timestamp":18446744073709551616}'),
    "invalid_utf8": b"\0" + sealed(b'{"message":"\xc3\x28"}'),
    "deep": b"\0" + sealed(b"[" * 300 + b"]" * 300),
    "wrong_key": b"\0" + sealed(gate, key=b"K" * 64),
    "not_gzip": b"\0" + base64_envelope(gate),
    "truncated_gzip": b"\0" + valid[:-6],
    "trailing_junk": b"\0" + valid + b"junk",
    "two_members": b"\0" + gzip.compress(base64_envelope(gate)[:40], mtime=0) + gzip.compress(base64_envelope(gate)[40:], mtime=0),
    "bad_base64": b"\0" + gzip.compress(b"not*base64", mtime=0),
    "iv_only": b"\0" + gzip.compress(base64.b64encode(bytes(16)), mtime=0),
    "small_bomb": b"\0" + gzip.compress(b"\0" * (1 << 20), compresslevel=9, mtime=0) * 4,
    "upper_hash": b"\1" + b"A" * 64 + valid,
    "short_hash": b"\1" + b"00ff",
    "empty": b"\0",
}
os.makedirs(OUT, exist_ok=True)
for name, data in files.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
