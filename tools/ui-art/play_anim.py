#!/usr/bin/env python3
"""An animation of the first stage played as a player would: the title, the tutorial's tap, the two
arms drawn from their hinges (the ghosts and the depth marker showing), the crane's run and the
clear panel. Headless and deterministic: a scripted player (--input), one screenshot a frame.

    /usr/bin/python3 tools/ui-art/play_anim.py [--plume build/release/bin/plume]
        [--out docs/play.gif] [--width 600] [--fps 12]

Progress on stderr. Needs Pillow and NumPy (Debian: python3-pil, python3-numpy). Exit 0 done, 1 plume failed or the stage
was not cleared, 2 bad usage.
"""
import argparse
import json
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from moments import first, is_event, run  # noqa: E402

DEVICE = "desktop"


def world_to_screen(layout):
    """The world-to-screen mapping of a traced layout: the play area (20 x 12.4 units about
    (0, 0.6)) and its rectangle on the screen."""
    x, y, w, h = layout["playArea"]
    return lambda p: (x + (p[0] + 10) * w / 20, y + (p[1] - 0.6 + 6.2) * h / 12.4)


def player_input(events, solution, path):
    """A player's touches: wait on the title, tap; watch the tutorial's hand, tap; draw each arm
    at a finger's pace with a pause between. Returns the last frame of the touches."""
    hidden = first(events, is_event("loadingView", phase="hidden"))["frame"]
    layout = first(events, lambda e: e.get("event") == "uiLayout" and e.get("state") == "Title" and e["crane"][2] > 0)
    to_screen = world_to_screen(layout)
    screen = layout["screen"]
    centre = (screen[2] / 2, screen[3] * 0.3)
    lines = []

    def touch(frame, phase, p):
        lines.append({"frame": frame, "id": 0, "phase": phase, "x": round(p[0], 1), "y": round(p[1], 1)})

    f = hidden + 70  # the title a while
    touch(f, "began", centre)
    touch(f + 4, "ended", centre)
    f += 110  # the tutorial's hand taps
    touch(f, "began", centre)
    touch(f + 4, "ended", centre)
    f += 40
    for stroke in solution:
        pts = [to_screen(p) for p in stroke["points"]]
        touch(f, "began", pts[0])
        f += 6
        # 0.06 units a frame, along the stored stroke.
        step = 0.06 * layout["playArea"][2] / 20
        for a, b in zip(pts, pts[1:]):
            n = max(1, math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / step))
            for k in range(1, n + 1):
                touch(f, "moved", (a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n))
                f += 1
        touch(f + 4, "ended", pts[-1])
        f += 70  # the ghost turns open
    with open(path, "w") as out:
        for line in lines:
            out.write(json.dumps(line) + "\n")
    return f


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--plume", default=os.path.join(root, "build", "release", "bin", "plume"))
    ap.add_argument("--out", default=os.path.join(root, "docs", "play.gif"))
    ap.add_argument("--width", type=int, default=600)
    ap.add_argument("--fps", type=int, default=12)
    args = ap.parse_args()
    if not os.access(args.plume, os.X_OK):
        ap.error(f"no plume at {args.plume} (build it, or give --plume)")
    if not 1 <= args.fps <= 60 or not 100 <= args.width <= 1334:
        ap.error("--fps is 1 to 60, --width 100 to 1334")
    from PIL import Image
    with open(os.path.join(root, "assets", "data", "stages", "StageData_01.json")) as f:
        solution = json.load(f)["fields"]["Solution"]
    with tempfile.TemporaryDirectory() as tmp:
        data = lambda: ["--data-dir", tempfile.mkdtemp(dir=tmp)]
        dev = ["--device", DEVICE]
        try:
            probe = run(args.plume, ["--frames", "200", "--trace", "-"] + dev + data())
            touches = os.path.join(tmp, "player.jsonl")
            player_input(probe, solution, touches)
            played = run(args.plume, ["--input", touches, "--frames", "2400", "--trace", "-"] + dev + data())
        except (RuntimeError, TypeError, KeyError) as e:
            sys.stderr.write(f"play_anim: {e}\n")
            return 1
        cleared = first(played, is_event("cleared"))
        panel = first(played, is_event("stateChanged", state="InterstatialCompleted"))
        start = first(played, is_event("loadingView", phase="hidden"))
        if not cleared or not panel or not start:
            sys.stderr.write("play_anim: the scripted player did not clear the first stage\n")
            return 1
        # From the title to the clear panel with its celebration done.
        begin, end = start["frame"] + 20, panel["frame"] + 40
        frames = []
        step = max(1, round(60 / args.fps))
        for n, frame in enumerate(range(begin, end, step)):
            shot = os.path.join(tmp, f"f{n:04d}.png")
            run(args.plume, ["--input", touches, "--frames", str(frame), "--screenshot", shot] + dev + data())
            img = Image.open(shot).convert("RGB")
            frames.append(img.resize((args.width, round(img.height * args.width / img.width)), Image.LANCZOS))
            if n % 20 == 0:
                sys.stderr.write(f"play_anim: frame {frame} of {end}\n")
        # One palette for the whole animation keeps the colours steady from frame to frame.
        picks = sorted(set(list(range(0, len(frames), max(1, len(frames) // 10))) + [len(frames) - 1]))
        sample = Image.new("RGB", (frames[0].width, frames[0].height * len(picks)))
        for i, k in enumerate(picks):
            sample.paste(frames[k], (0, frames[0].height * i))
        # The bright colours (the arms, the buttons) cover little of a frame: give them their own
        # share of the palette, or they come out as their neighbours' shades.
        import numpy as np
        px = np.asarray(sample).reshape(-1, 3)
        bright = px[(px.max(axis=1).astype(int) - px.min(axis=1)) > 70]
        if len(bright):
            reps = max(1, len(px) // (2 * len(bright)))
            strip = np.tile(bright, (reps, 1))
            strip = strip[: (len(strip) // sample.width) * sample.width].reshape(-1, sample.width, 3)
            both = np.concatenate([np.asarray(sample), strip.astype(np.uint8)], axis=0)
            sample = Image.fromarray(both, "RGB")
        palette = sample.quantize(colors=255, method=Image.Quantize.MEDIANCUT)
        out = [f.quantize(palette=palette, dither=Image.Dither.NONE) for f in frames]
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        out[0].save(args.out, save_all=True, append_images=out[1:], duration=round(1000 * step / 60), loop=0,
                    optimize=True)
        sys.stderr.write(f"play_anim: {len(out)} frames, {os.path.getsize(args.out)} bytes in {args.out}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
