#!/usr/bin/env python3
"""Makes every sound clip of the game from scratch: additive tones, envelopes and filtered noise.

Usage: tools/synth/synth.py [OUT_DIR]   (default: assets/sounds next to this checkout)
Effects are written as 16-bit mono WAV at 22050 Hz; the loops (music, ambience) are encoded to
Ogg Vorbis by sox. The samples are the same on every run (fixed noise seed); Ogg files differ
only in the stream serial number that the encoder picks.
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
# Leave headroom below full scale so encoding never clips.
PEAK = 0.7


def note_hz(name):
    """'A4' -> 440.0; sharps as 'C#5'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    base, rest = name[0], name[1:]
    shift = 0
    if rest.startswith("#"):
        shift, rest = 1, rest[1:]
    semis = names[base] + shift + (int(rest) - 4) * 12
    return 440.0 * 2 ** (semis / 12)


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(buf, part, at_seconds, gain=1.0):
    start = int(at_seconds * RATE)
    if len(buf) < start + len(part):
        buf.extend([0.0] * (start + len(part) - len(buf)))
    for i, v in enumerate(part):
        buf[start + i] += v * gain


def tone(freq, seconds, attack=0.005, decay=None, harmonics=((1, 1.0),), vibrato=0.0):
    """A tone with a short attack and an exponential decay (time constant `decay`, or flat)."""
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    release = min(0.02, seconds / 4)
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay:
            env *= math.exp(-t / decay)
        # A short release at the end keeps the tail click-free.
        if t > seconds - release:
            env *= max(0.0, (seconds - t) / release)
        f = freq * (1 + vibrato * math.sin(2 * math.pi * 5.5 * t))
        phase += 2 * math.pi * f / RATE
        out.append(env * sum(a * math.sin(k * phase) for k, a in harmonics))
    return out


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.06))
SOFT = ((1, 1.0), (2, 0.2), (3, 0.05))
BRASS = ((1, 1.0), (2, 0.6), (3, 0.4), (4, 0.25), (5, 0.12))


def noise(seconds, seed, cutoff_hz, poles=2):
    """White noise through `poles` one-pole low-pass filters in a row (soft, without hiss)."""
    rnd = random.Random(seed)
    a = math.exp(-2 * math.pi * cutoff_hz / RATE)
    ys = [0.0] * poles
    out = []
    for _ in range(int(seconds * RATE)):
        x = rnd.uniform(-1, 1)
        for k in range(poles):
            ys[k] = (1 - a) * x + a * ys[k]
            x = ys[k]
        out.append(x)
    return out


def normalize(buf, peak=PEAK):
    top = max(abs(v) for v in buf) or 1.0
    return [v * peak / top for v in buf]


def write_wav(path, buf):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in buf))


def write_ogg(path, buf):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.wav")
        write_wav(src, buf)
        subprocess.run(["sox", src, "-C", "2", path], check=True)


# --- The clips ------------------------------------------------------------------------------------

def complete():
    """The prize drops in: a quick rising bell arpeggio."""
    buf = silence(0.9)
    for i, n in enumerate(["C5", "E5", "G5", "C6"]):
        mix_into(buf, tone(note_hz(n), 0.55, decay=0.18, harmonics=BELL), i * 0.07, 0.6)
    return normalize(buf)


def clear():
    """The stage is won: a short brass fanfare ending on a held major chord with a shimmer."""
    buf = silence(1.8)
    melody = [("G4", 0.0, 0.14), ("G4", 0.16, 0.14), ("G4", 0.32, 0.14), ("C5", 0.48, 1.2)]
    for n, at, length in melody:
        mix_into(buf, tone(note_hz(n), length, attack=0.02, decay=0.6, harmonics=BRASS, vibrato=0.004), at, 0.5)
    for n in ["E4", "G4", "C4"]:
        mix_into(buf, tone(note_hz(n), 1.2, attack=0.03, decay=0.7, harmonics=SOFT), 0.48, 0.25)
    for i, n in enumerate(["C6", "E6", "G6", "C7"]):
        mix_into(buf, tone(note_hz(n), 0.35, decay=0.1, harmonics=BELL), 0.55 + i * 0.09, 0.15)
    return normalize(buf)


def tap():
    """A button press: a short soft click with a pitch drop."""
    n = int(0.07 * RATE)
    buf = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 1400 - 700 * t / 0.07
        phase += 2 * math.pi * f / RATE
        buf.append(math.exp(-t / 0.018) * math.sin(phase) * min(1.0, t / 0.002))
    return normalize(buf, 0.5)


def miss():
    """The attempt failed: two soft falling notes that sag at the end (a gentle "aww")."""
    buf = silence(0.95)
    for n, at, length in [("E4", 0.0, 0.3), ("C4", 0.28, 0.62)]:
        f0 = note_hz(n)
        count = int(length * RATE)
        phase = 0.0
        part = []
        for i in range(count):
            t = i / RATE
            # The second note droops a little as it fades, like a sigh.
            f = f0 * (1 - 0.06 * max(0.0, t - 0.15) / length) if n == "C4" else f0
            phase += 2 * math.pi * f / RATE
            env = min(1.0, t / 0.02) * math.exp(-t / 0.35) * min(1.0, (length - t) / 0.03)
            part.append(env * sum(a * math.sin(k * phase) for k, a in BRASS))
        mix_into(buf, part, at, 0.5)
    return normalize(buf, 0.55)


def nudge():
    """A stroke begun off the hinge: a dull, low wooden knock, softer than the button tap."""
    n = int(0.09 * RATE)
    knock = noise(0.09, 5, 700)
    buf = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 330 - 120 * t / 0.09
        phase += 2 * math.pi * f / RATE
        env = math.exp(-t / 0.025) * min(1.0, t / 0.002) * min(1.0, (0.09 - t) / 0.01)
        buf.append(env * (math.sin(phase) + 0.5 * knock[i] * 4))
    return normalize(buf, 0.45)


def loop_blend(buf, seconds):
    """Crossfades the tail into the head so the loop has no seam."""
    n = int(seconds * RATE)
    body, tail = buf[:-n], buf[-n:]
    for i in range(n):
        w = i / n
        body[i] = body[i] * w + tail[i] * (1 - w)
    return body


def ambience():
    """A quiet game-arcade room: low rumble, soft air and a faint hum; loops seamlessly."""
    seconds, fade = 6.0, 0.5
    rumble = normalize(noise(seconds + fade, 7, 150), 1.0)
    air = normalize(noise(seconds + fade, 11, 900), 1.0)
    hum = tone(note_hz("A1"), seconds + fade, attack=0, harmonics=((1, 1.0), (2, 0.3)))
    buf = [r * 0.8 + a * 0.25 + h * 0.12 for r, a, h in zip(rumble, air, hum)]
    return normalize(loop_blend(buf, fade), 0.35)


def main_bgm():
    """Light music for the stage: 4 bars at 120 bpm, bass, chord pad and a plucked melody; loops."""
    beat = 0.5
    bars = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]), ("F2", ["F3", "A3", "C4"]),
            ("G2", ["G3", "B3", "D4"])]
    melody = ["E5", "G5", "C6", "G5", "E5", "A5", "C6", "A5", "F5", "A5", "C6", "A5", "D5", "G5", "B5", "G5"]
    length = len(bars) * 4 * beat
    buf = silence(length + 1.0)
    for b, (bass, chord) in enumerate(bars):
        start = b * 4 * beat
        for k in range(4):
            mix_into(buf, tone(note_hz(bass), beat * 0.9, attack=0.01, decay=0.25, harmonics=SOFT), start + k * beat, 0.45)
        for n in chord:
            mix_into(buf, tone(note_hz(n), 4 * beat, attack=0.15, harmonics=SOFT), start, 0.09)
    for i, n in enumerate(melody):
        mix_into(buf, tone(note_hz(n), beat * 0.95, attack=0.004, decay=0.2, harmonics=BELL), i * beat, 0.3)
    # Tails that ring past the end wrap to the start, as they would when the loop repeats.
    n = int(length * RATE)
    head, tail = buf[:n], buf[n:]
    for i, v in enumerate(tail):
        head[i] += v
    return normalize(head, 0.6)


CLIPS = [
    ("se/Complete.wav", complete),
    ("se/Clear.wav", clear),
    ("se/Tap.wav", tap),
    ("se/Miss.wav", miss),
    ("se/Nudge.wav", nudge),
    ("se/Ambience.ogg", ambience),
    ("bgm/Main.ogg", main_bgm),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "sounds")
    for rel, make in CLIPS:
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        buf = make()
        (write_ogg if path.endswith(".ogg") else write_wav)(path, buf)
        print(f"{rel}: {len(buf) / RATE:.2f} s")


if __name__ == "__main__":
    main()
