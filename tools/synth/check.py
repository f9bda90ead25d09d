#!/usr/bin/env python3
"""Checks the made clips: format, length, level, clipping, and the seams of the loops.

Usage: tools/synth/check.py [SOUNDS_DIR] [--json]
Every clip under se/ and bgm/: mono, 22050 or 44100 Hz, audible (RMS above -40 dB), not clipped
(peak below -0.5 dBFS). The loops (every .ogg: music and the looping effects) must join without a
click: the step from the last sample to the first is no larger than the clip's own steps (at most
1.5 times its 99.9th percentile), and the high-frequency energy across the seam no more than 4 times
(6 dB) the clip's median. Music runs at least 30 s. One line per clip on stdout (one JSON document
with --json); exit 1 on any failure, 2 on a usage error.
"""
import array
import json
import math
import os
import subprocess
import sys

USAGE = "usage: tools/synth/check.py [SOUNDS_DIR] [--json]"


def decode(path):
    """Samples as floats in [-1, 1] and the rate (sox decodes WAV and Ogg alike)."""
    rate = int(subprocess.run(["soxi", "-r", path], check=True, capture_output=True, text=True).stdout)
    channels = int(subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True).stdout)
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-"],
                         check=True, capture_output=True).stdout
    samples = array.array("f")
    samples.frombytes(raw[: len(raw) // 4 * 4])
    return list(samples), rate, channels


def db(v):
    return 20 * math.log10(v) if v > 0 else -math.inf


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def hf_energy(buf):
    """Energy of the first difference (a plain high-pass): where clicks live."""
    return sum((b - a) ** 2 for a, b in zip(buf, buf[1:])) / max(1, len(buf) - 1)


def seam(samples, rate):
    steps = [abs(b - a) for a, b in zip(samples, samples[1:])]
    typical = percentile(steps, 0.999)
    jump = abs(samples[0] - samples[-1])
    w = max(8, int(0.005 * rate))
    across = hf_energy(samples[-w:] + samples[:w])
    windows = [hf_energy(samples[i:i + 2 * w]) for i in range(0, len(samples) - 2 * w, 2 * w)]
    median = percentile(windows, 0.5) or 1e-12
    return {"jump": jump, "typicalStep": typical, "stepRatio": jump / typical if typical else 0.0,
            "seamEnergyRatio": across / median}


def check(path, rel):
    samples, rate, channels = decode(path)
    seconds = len(samples) / channels / rate if rate else 0
    peak = max((abs(v) for v in samples), default=0.0)
    rms = math.sqrt(sum(v * v for v in samples) / len(samples)) if samples else 0.0
    row = {"clip": rel, "rate": rate, "channels": channels, "seconds": round(seconds, 3),
           "peakDb": round(db(peak), 2), "rmsDb": round(db(rms), 2), "loop": rel.endswith(".ogg"), "problems": []}
    p = row["problems"]
    if channels != 1:
        p.append("not mono")
    if rate not in (22050, 44100):
        p.append(f"rate {rate}")
    if not 0.03 <= seconds <= 60:
        p.append(f"length {seconds:.2f}s")
    if rel.startswith("bgm/") and seconds < 30:
        p.append(f"music shorter than 30 s ({seconds:.1f} s)")
    if not db(peak) < -0.5:
        p.append(f"clipped (peak {db(peak):.2f} dB)")
    if not db(rms) > -40:
        p.append(f"too quiet (RMS {db(rms):.1f} dB)")
    if row["loop"] and channels == 1 and samples:
        s = seam(samples, rate)
        row["seam"] = {k: round(v, 4) for k, v in s.items()}
        if s["stepRatio"] > 1.5:
            p.append(f"seam jumps {s['jump']:.4f} ({s['stepRatio']:.2f} x the clip's steps)")
        if s["seamEnergyRatio"] > 4:
            p.append(f"seam clicks ({s['seamEnergyRatio']:.1f} x the median high-frequency energy)")
    return row


def main(argv):
    as_json = "--json" in argv
    rest = [a for a in argv if a != "--json"]
    if any(a in ("-h", "--help") for a in rest):
        print(__doc__.strip())
        return 0
    if len(rest) > 1 or any(a.startswith("-") for a in rest):
        print(USAGE, file=sys.stderr)
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    root = rest[0] if rest else os.path.join(here, "..", "..", "assets", "sounds")
    if not os.path.isdir(root):
        print(f"check.py: no folder '{root}'", file=sys.stderr)
        return 1
    rows = []
    for sub in ("se", "bgm"):
        folder = os.path.join(root, sub)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            rows.append(check(os.path.join(folder, name), f"{sub}/{name}"))
    if not rows:
        print(f"check.py: no clips under '{root}'", file=sys.stderr)
        return 1
    if as_json:
        print(json.dumps({"clips": rows}))
    else:
        for r in rows:
            s = r.get("seam")
            seam_text = f"  seam step {s['stepRatio']:4.2f}x hf {s['seamEnergyRatio']:5.2f}x" if s else ""
            status = "ok" if not r["problems"] else "FAIL: " + "; ".join(r["problems"])
            print(f"{r['clip']:22} {r['rate']:5} Hz {r['channels']} ch {r['seconds']:6.2f} s  "
                  f"peak {r['peakDb']:6.2f} dB  RMS {r['rmsDb']:6.2f} dB{seam_text}  {status}")
    return 1 if any(r["problems"] for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
