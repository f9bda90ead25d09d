#!/usr/bin/env python3
"""Makes every sound clip of the game from scratch: additive tones, envelopes and filtered noise.

Usage: tools/synth/synth.py [OUT_DIR [NAME...]]   (default: assets/sounds next to this checkout;
NAMEs make only those clips, by name without the extension)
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



# --- Faster building blocks for the longer clips ---------------------------------------------------

TABLE = 2048


def wavetable(harmonics):
    """One cycle of a tone with these (multiple, amplitude) partials; whole multiples only."""
    return [sum(a * math.sin(2 * math.pi * k * i / TABLE) for k, a in harmonics) for i in range(TABLE)]


def voice(freq, seconds, table, attack=0.005, decay=None, release=0.03, vibrato=0.0, bend=0.0):
    """A note from a wavetable: attack, optional exponential decay (time constant), a release
    ramp at the end (no click), vibrato depth (share of the frequency) and a bend (share of the
    frequency reached by the end, for sighs and motor whines)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    step = freq * TABLE / RATE
    rel = max(1, int(min(release, seconds / 3) * RATE))
    att = max(1, int(attack * RATE))
    k = math.exp(-1 / (decay * RATE)) if decay else 1.0
    env = 1.0
    for i in range(n):
        e = env
        if i < att:
            e *= i / att
        if i > n - rel:
            e *= (n - i) / rel
        f = step
        if vibrato:
            f *= 1 + vibrato * math.sin(2 * math.pi * 5.0 * i / RATE)
        if bend:
            f *= 1 + bend * i / n
        phase += f
        out[i] = e * table[int(phase) % TABLE]
        env *= k
    return out


SINE_T = wavetable(((1, 1.0),))
BELL_T = wavetable(((1, 1.0), (2, 0.3), (3, 0.1), (4, 0.05)))
SOFT_T = wavetable(SOFT)
PLUCK_T = wavetable(((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12), (5, 0.06)))
REED_T = wavetable(((1, 1.0), (3, 0.33), (5, 0.18), (7, 0.09), (9, 0.04)))
FLUTE_T = wavetable(((1, 1.0), (2, 0.12), (3, 0.05)))
BRASS_T = wavetable(BRASS)


def highpass(buf, cutoff_hz):
    a = math.exp(-2 * math.pi * cutoff_hz / RATE)
    y = 0.0
    out = []
    for x in buf:
        y = (1 - a) * x + a * y
        out.append(x - y)
    return out


def lowpass(buf, cutoff_hz):
    a = math.exp(-2 * math.pi * cutoff_hz / RATE)
    y = 0.0
    out = []
    for x in buf:
        y = (1 - a) * x + a * y
        out.append(y)
    return out


def envelope(buf, attack, decay):
    n = len(buf)
    att = max(1, int(attack * RATE))
    k = math.exp(-1 / (decay * RATE))
    env = 1.0
    out = []
    for i, v in enumerate(buf):
        e = env * (min(1.0, i / att))
        if i > n - 64:
            e *= (n - i) / 64
        out.append(v * e)
        env *= k
    return out


def kick(gain=1.0):
    n = int(0.22 * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 45 + 85 * math.exp(-t / 0.03)
        phase += 2 * math.pi * f / RATE
        e = math.exp(-t / 0.09) * min(1.0, i / 40) * min(1.0, (n - i) / 64)
        out.append(gain * e * math.sin(phase))
    return out


def hat(seed, gain=1.0, decay=0.025):
    return [v * gain for v in envelope(highpass(noise(0.09, seed, 9000, poles=1), 5000), 0.001, decay)]


def snare(seed, gain=1.0):
    body = voice(190, 0.18, SINE_T, attack=0.001, decay=0.05)
    rattle = envelope(highpass(noise(0.18, seed, 5000, poles=1), 1200), 0.001, 0.06)
    return [gain * (b * 0.6 + r) for b, r in zip(body, rattle)]


def wrap(buf, seconds):
    """Folds everything past `seconds` back onto the start, as the loop's next round would hear it."""
    n = int(seconds * RATE)
    head, tail = buf[:n], buf[n:]
    head.extend([0.0] * (n - len(head)))
    for i, v in enumerate(tail):
        head[i % n] += v
    return head


# --- Effects of the play: the claw, the crane, the gimmicks, the drawing, the goal ----------------

def claw_open():
    """The claw opens: a short servo whine rising, then the latch clicks at full open."""
    whine = voice(260, 0.42, REED_T, attack=0.03, release=0.08, bend=0.5)
    whine = [v * (0.55 + 0.45 * math.sin(math.pi * i / len(whine))) for i, v in enumerate(whine)]
    buf = silence(0.55)
    mix_into(buf, lowpass(whine, 2500), 0.0, 0.35)
    mix_into(buf, envelope(highpass(noise(0.05, 21, 6000, poles=1), 1500), 0.0005, 0.008), 0.42, 0.9)
    mix_into(buf, voice(1800, 0.06, SINE_T, attack=0.001, decay=0.012), 0.42, 0.35)
    return normalize(buf, 0.42)


def claw_close():
    """The claw closes: the servo whines down, then the fingers clamp with a solid clack."""
    whine = voice(340, 0.5, REED_T, attack=0.02, release=0.1, bend=-0.45)
    buf = silence(0.75)
    mix_into(buf, lowpass(whine, 2200), 0.0, 0.3)
    mix_into(buf, envelope(lowpass(noise(0.12, 23, 1800), 900), 0.0005, 0.03), 0.5, 2.2)
    mix_into(buf, voice(150, 0.2, SINE_T, attack=0.001, decay=0.05), 0.5, 0.6)
    mix_into(buf, voice(1250, 0.08, SINE_T, attack=0.001, decay=0.015), 0.5, 0.3)
    return normalize(buf, 0.45)


def crane_move():
    """The crane's motor while it descends or rises: a low hum with a gear buzz; loops."""
    seconds, fade = 2.0, 0.25
    hum = voice(92, seconds + fade, REED_T, attack=0, release=0.0001)
    gear = voice(184 * 1.5, seconds + fade, PLUCK_T, attack=0, release=0.0001)
    rub = lowpass(noise(seconds + fade, 29, 700), 400)
    rub = normalize(rub, 1.0)
    buf = []
    for i in range(len(hum)):
        t = i / RATE
        # A slow wobble of the load; four whole cycles per loop so it repeats seamlessly.
        wob = 1 + 0.15 * math.sin(2 * math.pi * 2 * t)
        buf.append(wob * (0.6 * hum[i] + 0.12 * gear[i]) + 0.25 * rub[i])
    return normalize(loop_blend(lowpass(buf, 1200), fade), 0.22)


def switch_click():
    """A switch pressed: a plastic click-clack and a small bright blip."""
    buf = silence(0.22)
    for at, g in ((0.0, 1.0), (0.035, 0.7)):
        mix_into(buf, envelope(highpass(noise(0.03, 31 + int(at * 1000), 7000, poles=1), 1800), 0.0003, 0.005), at, g)
    mix_into(buf, voice(note_hz("E6"), 0.16, BELL_T, attack=0.002, decay=0.04), 0.03, 0.35)
    mix_into(buf, voice(note_hz("B6"), 0.14, BELL_T, attack=0.002, decay=0.035), 0.07, 0.25)
    return normalize(buf, 0.42)


def release():
    """The held prize let go: a metal clamp springs open with a short ring."""
    buf = silence(0.5)
    mix_into(buf, envelope(highpass(noise(0.04, 37, 8000, poles=1), 2500), 0.0003, 0.006), 0.0, 1.0)
    for f, g in ((2100, 0.22), (3170, 0.14), (4420, 0.08)):
        mix_into(buf, voice(f, 0.45, SINE_T, attack=0.001, decay=0.09), 0.002, g)
    mix_into(buf, voice(420, 0.2, SINE_T, attack=0.001, decay=0.04), 0.0, 0.3)
    return normalize(buf, 0.42)


def zap():
    """The barrier strikes: a buzzing arc with crackle, dying away."""
    seconds = 0.7
    n = int(seconds * RATE)
    rnd = random.Random(41)
    crackle = highpass(noise(seconds, 43, 6000, poles=1), 900)
    buf = []
    phase = 0.0
    spark = 0.0
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * 110 / RATE
        # A sawtooth at the mains' buzz, rough around the edges.
        saw = ((phase / (2 * math.pi)) % 1.0) * 2 - 1
        if rnd.random() < 0.004:
            spark = 1.0
        spark *= 0.995
        env = min(1.0, t / 0.004) * math.exp(-t / 0.22) * min(1.0, (seconds - t) / 0.03)
        buf.append(env * (0.35 * saw + crackle[i] * (0.35 + 0.9 * spark)))
    return normalize(lowpass(buf, 5000), 0.5)


def gate():
    """The gate lifted from its notch: a hollow wooden knock and a short creak."""
    buf = silence(0.5)
    mix_into(buf, voice(210, 0.25, PLUCK_T, attack=0.001, decay=0.05), 0.0, 0.6)
    mix_into(buf, envelope(lowpass(noise(0.1, 47, 1500), 700), 0.0005, 0.02), 0.0, 2.0)
    creak = voice(520, 0.3, REED_T, attack=0.04, release=0.08, vibrato=0.05, bend=-0.12)
    mix_into(buf, lowpass(creak, 1800), 0.1, 0.18)
    return normalize(buf, 0.42)


def thud():
    """A heavy block comes down on the floor: a dull low thump."""
    buf = silence(0.35)
    mix_into(buf, kick(1.0), 0.0, 0.8)
    mix_into(buf, envelope(lowpass(noise(0.15, 53, 900), 500), 0.0005, 0.03), 0.0, 2.0)
    return normalize(buf, 0.42)


def draw():
    """A finger drawing an arm: a soft felt-pen scratch; loops while the stroke goes on."""
    seconds, fade = 1.2, 0.2
    scratch = highpass(lowpass(noise(seconds + fade, 59, 5000, poles=1), 3200), 900)
    buf = []
    for i, v in enumerate(scratch):
        t = i / RATE
        # The pen's grain: a flutter of whole cycles per loop, so the seam does not show.
        grain = 0.7 + 0.3 * math.sin(2 * math.pi * 5 * t) * math.sin(2 * math.pi * 1.6666667 * t)
        buf.append(v * grain)
    return normalize(loop_blend(buf, fade), 0.2)


def goal():
    """The prize drops into the goal: a round hollow plonk with a little wooden rattle."""
    buf = silence(0.6)
    mix_into(buf, voice(note_hz("G3"), 0.5, SINE_T, attack=0.001, decay=0.12, bend=-0.08), 0.0, 0.7)
    mix_into(buf, voice(note_hz("D4"), 0.4, BELL_T, attack=0.001, decay=0.08), 0.0, 0.25)
    mix_into(buf, envelope(lowpass(noise(0.08, 61, 2200), 1100), 0.0005, 0.015), 0.0, 1.2)
    mix_into(buf, envelope(lowpass(noise(0.05, 67, 2600), 1300), 0.0005, 0.01), 0.09, 0.5)
    return normalize(buf, 0.45)


# --- The music: three tracks for three groups of stages --------------------------------------------

SCALE = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def midi_hz(m):
    return 440.0 * 2 ** ((m - 69) / 12)


def chord_notes(name, octave):
    """'Am' -> the MIDI notes of A minor from `octave` up (root, third, fifth)."""
    minor = name.endswith("m")
    root = SCALE[name[:-1] if minor else name] + 12 * (octave + 1)
    return [root, root + (3 if minor else 4), root + 7]


class Song:
    """A small sequencer: notes and drum hits on a beat grid, rendered into one loop."""

    def __init__(self, bpm, bars, beats_per_bar=4):
        self.beat = 60.0 / bpm
        self.bars = bars
        self.bar = beats_per_bar * self.beat
        self.length = bars * self.bar
        self.buf = silence(self.length + 3.0)

    def note(self, at_beats, midi, beats, table, gain, **kw):
        mix_into(self.buf, voice(midi_hz(midi), beats * self.beat, table, **kw), at_beats * self.beat, gain)

    def hit(self, at_beats, part, gain):
        mix_into(self.buf, part, at_beats * self.beat, gain)

    def render(self, rms_db=-19.0, peak=0.6):
        """The loop at one loudness for every track (its RMS), its peak kept below `peak`."""
        buf = wrap(self.buf, self.length)
        rms = math.sqrt(sum(v * v for v in buf) / len(buf)) or 1.0
        gain = min(10 ** (rms_db / 20) / rms, peak / (max(abs(v) for v in buf) or 1.0))
        return [v * gain for v in buf]


def melody_line(song, start_bar, chords, motifs, octave, table, gain, **kw):
    """A melody over the chords: each bar takes a motif (beats, step within the chord's tones and
    scale) so the line follows the harmony; a motif step of None is a rest."""
    for b, chord in enumerate(chords):
        tones = chord_notes(chord, octave)
        ladder = sorted(tones + [t + 12 for t in tones])
        at = 0.0
        for beats, step in motifs[b % len(motifs)]:
            if step is not None:
                song.note((start_bar + b) * 4 + at, ladder[step], beats * 0.95, table, gain, **kw)
            at += beats


def workshop():
    """Stages 1-14: bright and easy, bells over a plucked bass, 112 bpm, 16 bars."""
    s = Song(112, 16)
    a = ["C", "G", "Am", "F", "C", "G", "F", "G"]
    b = ["Am", "Em", "F", "C", "Dm", "G", "Em", "G"]
    chords = a + b
    for i, ch in enumerate(chords):
        root = chord_notes(ch, 2)[0]
        for k, off in enumerate((0, 7, 12, 7)):
            s.note(i * 4 + k, root + off, 0.9, PLUCK_T, 0.32 if k == 0 else 0.22, attack=0.004, decay=0.25)
        for t in chord_notes(ch, 4):
            s.note(i * 4, t, 4, SOFT_T, 0.05, attack=0.3, release=0.3)
        for k in range(4):
            s.hit(i * 4 + k, kick(), 0.35 if k % 2 == 0 else 0.0)
            s.hit(i * 4 + k + 0.5, hat(100 + i * 4 + k), 0.12)
    ma = [[(1, 0), (0.5, 1), (0.5, 2), (1, 3), (1, 2)],
          [(1.5, 3), (0.5, 2), (1, 1), (1, None)],
          [(0.5, 2), (0.5, 3), (1, 4), (1, 3), (1, 1)],
          [(2, 2), (1, 1), (1, None)]]
    mb = [[(1, 3), (1, 2), (0.5, 1), (0.5, 2), (1, 3)],
          [(2, 4), (1, 3), (1, None)],
          [(0.5, 1), (0.5, 2), (0.5, 3), (0.5, 4), (2, 5)],
          [(1, 4), (1, 2), (2, 1)]]
    melody_line(s, 0, a, ma, 5, BELL_T, 0.2, attack=0.004, decay=0.35)
    melody_line(s, 8, b, mb, 5, BELL_T, 0.2, attack=0.004, decay=0.35)
    # A high answer on the last bars of each half.
    for bar in (7, 15):
        for k, st in enumerate((4, 3, 2)):
            s.note(bar * 4 + 2 + k * 0.5, chord_notes(chords[bar], 6)[st % 3], 0.45, BELL_T, 0.08, decay=0.15)
    return s.render()


def arcade():
    """Stages 15-27: bouncy, a reed lead over an octave bass and a back-beat, 124 bpm, 16 bars."""
    s = Song(124, 16)
    a = ["Em", "C", "G", "D", "Em", "C", "A", "D"]
    b = ["C", "D", "Bm", "Em", "C", "D", "G", "D"]
    chords = a + b
    for i, ch in enumerate(chords):
        root = chord_notes(ch, 2)[0]
        for k in range(8):
            s.note(i * 4 + k * 0.5, root + (12 if k % 2 else 0), 0.45, PLUCK_T, 0.26, attack=0.003, decay=0.12)
        for t in chord_notes(ch, 4):
            for k in (1.5, 3.5):
                s.note(i * 4 + k, t, 0.4, SOFT_T, 0.05, attack=0.004, decay=0.12)
        for k in range(4):
            s.hit(i * 4 + k, kick() if k % 2 == 0 else snare(200 + i * 4 + k), 0.35 if k % 2 == 0 else 0.22)
            for h in (0, 0.5):
                s.hit(i * 4 + k + h, hat(300 + i * 8 + k * 2 + int(h * 2)), 0.09 if h else 0.06)
    ma = [[(0.5, 2), (0.5, 3), (0.5, 4), (0.5, 3), (1, 2), (1, 0)],
          [(1, 1), (0.5, 2), (0.5, 1), (2, 0)],
          [(0.5, 2), (0.5, 3), (1, 4), (0.5, 3), (0.5, 2), (1, 3)],
          [(1.5, 2), (0.5, 1), (1, 2), (1, None)]]
    mb = [[(1, 4), (1, 3), (1, 2), (1, 3)],
          [(1.5, 4), (0.5, 5), (2, 4)],
          [(0.5, 3), (0.5, 2), (0.5, 1), (0.5, 2), (2, 3)],
          [(1, 2), (1, 1), (2, 0)]]
    melody_line(s, 0, a, ma, 4, REED_T, 0.13, attack=0.01, decay=0.5, vibrato=0.004)
    melody_line(s, 8, b, mb, 5, REED_T, 0.12, attack=0.01, decay=0.5, vibrato=0.004)
    return s.render()


def night():
    """Stages 28-40: quieter, a flute over arpeggios in A minor, 96 bpm, 12 bars."""
    s = Song(96, 12)
    chords = ["Am", "F", "C", "G", "Am", "F", "Dm", "E", "F", "G", "Am", "E"]
    for i, ch in enumerate(chords):
        tones = chord_notes(ch, 3)
        if ch == "E":
            tones = [tones[0], tones[0] + 4, tones[0] + 7]
        arp = [tones[0], tones[1], tones[2], tones[1] + 12, tones[2], tones[1], tones[2] - 12 + 12, tones[1]]
        for k, m in enumerate(arp):
            s.note(i * 4 + k * 0.5, m, 0.5, PLUCK_T, 0.12, attack=0.003, decay=0.2)
        s.note(i * 4, tones[0] - 12, 3.8, SOFT_T, 0.22, attack=0.05, decay=1.5)
        for t in tones:
            s.note(i * 4, t + 12, 4, SOFT_T, 0.04, attack=0.6, release=0.4)
        s.hit(i * 4, kick(), 0.3)
        s.hit(i * 4 + 2, snare(400 + i), 0.1)
        for k in range(8):
            s.hit(i * 4 + k * 0.5 + 0.25, hat(500 + i * 8 + k, decay=0.015), 0.05)
    motifs = [[(2, 2), (1, 3), (1, 4)],
              [(3, 3), (1, 2)],
              [(1, 4), (1, 5), (1.5, 4), (0.5, 3)],
              [(4, 2)],
              [(1, 2), (1, 3), (2, 4)],
              [(1.5, 5), (0.5, 4), (2, 3)],
              [(1, 4), (1, 3), (1, 2), (1, 1)],
              [(3, 2), (1, None)]]
    melody_line(s, 0, chords[:8], motifs, 5, FLUTE_T, 0.16, attack=0.06, release=0.15, vibrato=0.006)
    melody_line(s, 8, chords[8:], [motifs[4], motifs[5], motifs[2], motifs[7]], 5, FLUTE_T, 0.16,
                attack=0.06, release=0.15, vibrato=0.006)
    return s.render()


CLIPS = [
    ("se/Complete.wav", complete),
    ("se/Clear.wav", clear),
    ("se/Tap.wav", tap),
    ("se/Miss.wav", miss),
    ("se/Nudge.wav", nudge),
    ("se/Ambience.ogg", ambience),
    ("se/ClawOpen.wav", claw_open),
    ("se/ClawClose.wav", claw_close),
    ("se/CraneMove.ogg", crane_move),
    ("se/Switch.wav", switch_click),
    ("se/Release.wav", release),
    ("se/Zap.wav", zap),
    ("se/Gate.wav", gate),
    ("se/Thud.wav", thud),
    ("se/Draw.ogg", draw),
    ("se/Goal.wav", goal),
    ("bgm/Workshop.ogg", workshop),
    ("bgm/Arcade.ogg", arcade),
    ("bgm/Night.ogg", night),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "sounds")
    only = set(sys.argv[2:])
    for rel, make in CLIPS:
        if only and os.path.splitext(os.path.basename(rel))[0] not in only:
            continue
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        buf = make()
        (write_ogg if path.endswith(".ogg") else write_wav)(path, buf)
        print(f"{rel}: {len(buf) / RATE:.2f} s")


if __name__ == "__main__":
    main()
