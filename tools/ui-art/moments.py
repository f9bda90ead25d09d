#!/usr/bin/env python3
"""Contact sheets of the moments a player sees, one sheet per device profile: loading, title,
tutorial, drawing, crane, clear, miss, interstitial. Headless, deterministic (fixed seed).

    /usr/bin/python3 tools/ui-art/moments.py [--plume build/release/bin/plume]
        [--device NAME]... [--out docs/contact-sheets] [--keep DIR]

For each profile a probe run (the bot plays four attempts, with a trace) finds the frames of the
moments; a second probe replays a player's touches (tap the title, tap the tutorial, two short
strokes straight down from the hinges) for a missed attempt. Each moment is then one more run to
that frame with --screenshot. Writes OUT/PROFILE.png; --keep DIR also keeps the full-size frames
(DIR/PROFILE-MOMENT.png). Progress on stderr. Needs Pillow (Debian: python3-pil).
Exit 0 done, 1 plume failed or a moment was not reached, 2 bad usage.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

SEED = "1"
PROFILES = ["desktop", "phone", "phone-notch", "tablet", "wide"]
MOMENTS = ["loading", "title", "tutorial", "drawing", "crane", "clear", "miss", "interstitial"]
THUMB_W = 560
COLUMNS = 4


def run(plume, args):
    proc = subprocess.run([plume, "--headless", "--seed", SEED] + args, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=600)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr[-2000:])
        raise RuntimeError(f"plume {' '.join(args)} exited {proc.returncode}")
    return [json.loads(l) for l in proc.stdout.splitlines() if l.startswith("{")]


def first(events, pred):
    for e in events:
        if pred(e):
            return e
    return None


def is_event(event, **fields):
    return lambda e: e.get("event") == event and all(e.get(k) == v for k, v in fields.items())


def bot_frames(events):
    """Frames of the moments a bot run shows (None where it never came)."""
    def at(pred, plus):
        e = first(events, pred)
        return e["frame"] + plus if e else None
    return {
        "loading": at(is_event("loadingView", phase="shown"), 30),
        "title": at(is_event("loadingView", phase="hidden"), 1),
        "tutorial": at(is_event("stateChanged", state="Tutorial"), 1),
        "drawing": at(is_event("strokeStarted", arm="right"), 12),
        "crane": at(is_event("stateChanged", state="MoveCrane"), 100),
        # The clear panel with its next button (the bot presses it at once).
        "clear": at(is_event("stateChanged", state="InterstatialCompleted"), 1),
        # Its last frame, with the close control up (the bot taps it at once).
        "interstitial": at(is_event("adEvent", format="interstitial", what="closed"), -1),
    }


def miss_input(events, path):
    """A player's touches for a missed first attempt: returns the file's last frame."""
    hidden = first(events, is_event("loadingView", phase="hidden"))["frame"]
    layout = first(events, lambda e: e.get("event") == "uiLayout" and e.get("state") == "Title" and e["crane"][2] > 0)
    x, y, w, h = layout["crane"]
    screen = layout["screen"]
    # The crane's body is 1.6 units wide; its hinges sit 0.5 either side of the middle, 0.21
    # above the bottom of the drawn crane.
    ppu = w / 1.6
    hinges = [(x + w / 2 - 0.5 * ppu, y + 0.21 * ppu), (x + w / 2 + 0.5 * ppu, y + 0.21 * ppu)]
    centre = (screen[2] / 2, screen[3] / 2)
    lines = []

    def touch(frame, phase, p):
        lines.append({"frame": frame, "id": 0, "phase": phase, "x": round(p[0], 1), "y": round(p[1], 1)})

    f = hidden + 8
    for _ in range(2):  # the title, then the tutorial
        touch(f, "began", centre)
        touch(f + 1, "ended", centre)
        f += 12
    for hx, hy in hinges:
        touch(f, "began", (hx, hy))
        for k in range(1, 13):
            touch(f + k, "moved", (hx, hy - k * 0.12 * ppu))
        touch(f + 16, "ended", (hx, hy - 12 * 0.12 * ppu))
        f += 24
    with open(path, "w") as out:
        for line in lines:
            out.write(json.dumps(line) + "\n")
    return f


def sheet(profile, shots, out_path):
    from PIL import Image, ImageDraw, ImageFont
    thumbs = []
    for name in MOMENTS:
        img = Image.open(shots[name]).convert("RGB")
        h = round(img.height * THUMB_W / img.width)
        thumbs.append((name, img.resize((THUMB_W, h), Image.LANCZOS)))
    label_h = 34
    cell_h = max(t.height for _, t in thumbs) + label_h
    rows = (len(thumbs) + COLUMNS - 1) // COLUMNS
    gap = 12
    page = Image.new("RGB", (COLUMNS * (THUMB_W + gap) + gap, rows * (cell_h + gap) + gap + 44), (40, 36, 34))
    draw = ImageDraw.Draw(page)
    font = ImageFont.truetype("/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf", 22)
    draw.text((gap, 10), f"Plume, {profile}: the moments a player sees", fill=(245, 236, 222), font=font)
    for i, (name, t) in enumerate(thumbs):
        cx = gap + (i % COLUMNS) * (THUMB_W + gap)
        cy = 44 + gap + (i // COLUMNS) * (cell_h + gap)
        page.paste(t, (cx, cy + label_h))
        draw.text((cx + 2, cy + 4), name, fill=(245, 236, 222), font=font)
    page.save(out_path, optimize=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--plume", default=os.path.join(root, "build", "release", "bin", "plume"))
    ap.add_argument("--device", action="append", choices=PROFILES)
    ap.add_argument("--out", default=os.path.join(root, "docs", "contact-sheets"))
    ap.add_argument("--keep")
    args = ap.parse_args()
    if not os.access(args.plume, os.X_OK):
        ap.error(f"no plume at {args.plume} (build it, or give --plume)")
    os.makedirs(args.out, exist_ok=True)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for profile in args.device or PROFILES:
            dev = ["--device", profile]
            data = lambda: ["--data-dir", tempfile.mkdtemp(dir=tmp)]
            try:
                bot = run(args.plume, ["--autoplay", "--stages", "4", "--frames", "6000", "--trace", "-"] + dev + data())
                frames = bot_frames(bot)
                touches = os.path.join(tmp, f"{profile}-miss.jsonl")
                last = miss_input(bot, touches)
                missed = run(args.plume, ["--input", touches, "--frames", str(last + 900), "--trace", "-"] + dev + data())
                cue = first(missed, is_event("soundPlayed", name="Miss"))
                frames["miss"] = cue["frame"] + 20 if cue else None
            except (RuntimeError, TypeError, KeyError, subprocess.TimeoutExpired) as e:
                sys.stderr.write(f"{profile}: {e}\n")
                failed = True
                continue
            shots = {}
            for name in MOMENTS:
                frame = frames.get(name)
                if frame is None:
                    sys.stderr.write(f"{profile}: the {name} moment never came\n")
                    failed = True
                    continue
                shot = os.path.join(args.keep or tmp, f"{profile}-{name}.png")
                extra = ["--input", touches] if name == "miss" else ["--autoplay"]
                run(args.plume, extra + ["--frames", str(frame), "--screenshot", shot] + dev + data())
                shots[name] = shot
                sys.stderr.write(f"{profile}: {name} at frame {frame}\n")
            if len(shots) == len(MOMENTS):
                sheet(profile, shots, os.path.join(args.out, f"{profile}.png"))
                sys.stderr.write(f"{profile}: {os.path.join(args.out, profile + '.png')}\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
