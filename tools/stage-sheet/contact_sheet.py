#!/usr/bin/env python3
"""Contact sheet of the authored stages: for each stage, the first frame the player sees and the
frame half a second after the bot's stored strokes clear it, side by side, headless.

    /usr/bin/python3 tools/stage-sheet/contact_sheet.py [--plume build/release/bin/plume]
        [--device desktop] [--from 1] [--to 40] [--out docs/stages] [--keep DIR]

It plays the stages in order through one data folder, as a player would reach them: a probe run
with --autoplay --stages 1 and a trace finds the two frames, two more runs from the same saved
state take the screenshots (runs are deterministic with a fixed seed), and the probe's data folder
goes on to the next stage. Writes OUT-1.png (stages FROM to FROM+19), OUT-2.png, ... and prints
one line per stage to stderr. Needs Pillow (Debian: python3-pil). Exit 0 done, 1 a stage did not
clear or plume failed, 2 bad usage.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

SEED = "7"
AFTER_CLEAR = 30     # frames after the clear: the prize is in, the clear panel not yet up
PER_SHEET = 20
COLUMNS = 2          # stages per row; each shows two frames
THUMB_W = 480


def run(plume, args, timeout=600):
    proc = subprocess.run([plume, "--headless", "--seed", SEED] + args, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout, text=True)
    return proc


def events(stdout):
    out = []
    for line in stdout.splitlines():
        line = line.strip()
        if line.startswith("{"):
            try:
                out.append(json.loads(line))
            except json.JSONDecodeError:
                pass
    return out


def probe(plume, data, device):
    """Plays the saved stage once with the bot; returns (stage, first frame, clear frame) or None."""
    proc = run(plume, ["--autoplay", "--stages", "1", "--device", device, "--data-dir", data, "--trace", "-"])
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr)
        return None
    ev = events(proc.stdout)
    built = [e for e in ev if e.get("event") == "stageBuilt"]
    cleared = [e for e in ev if e.get("event") == "cleared"]
    if not built or not cleared:
        return None
    draw = [e["frame"] for e in ev if e.get("event") == "stateChanged" and e.get("state") == "Draw"]
    hidden = [e["frame"] for e in ev if e.get("event") == "loadingView" and e.get("phase") == "hidden"]
    first = max(draw[-1] if draw else 0, hidden[-1] if hidden else 0) + 2
    return built[0]["stage"], first, cleared[0]["frame"] + AFTER_CLEAR


def shoot(plume, saved, frames, png, device, autoplay):
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        shutil.copytree(saved, data)
        args = ["--frames", str(frames), "--device", device, "--data-dir", data, "--screenshot", png]
        if autoplay:
            args.insert(0, "--autoplay")
        proc = run(plume, args)
        if proc.returncode != 0 or not os.path.exists(png):
            sys.stderr.write(proc.stderr)
            return False
    return True


def titles():
    """Stage titles from the generator, for the labels."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "..", "assets", "stages"))
    try:
        import generate  # noqa: E402
        return [s.title for s in generate.stages()]
    except Exception:  # the sheet still works without labels
        return []


def compose(shots, names, out, first_id):
    from PIL import Image, ImageDraw, ImageFont
    thumbs = []
    for sid, first, clear in shots:
        a, b = Image.open(first).convert("RGB"), Image.open(clear).convert("RGB")
        h = round(a.height * THUMB_W / a.width)
        thumbs.append((sid, a.resize((THUMB_W, h), Image.LANCZOS), b.resize((THUMB_W, h), Image.LANCZOS)))
    th = thumbs[0][1].height
    label_h, gap = 34, 12
    cell_w = 2 * THUMB_W + gap
    rows = (len(thumbs) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (COLUMNS * cell_w + (COLUMNS + 1) * gap, rows * (th + label_h + gap) + gap), (40, 36, 34))
    draw = ImageDraw.Draw(sheet)
    font = None
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"):
        if os.path.exists(path):
            font = ImageFont.truetype(path, 22)
            break
    for i, (sid, a, b) in enumerate(thumbs):
        r, c = divmod(i, COLUMNS)
        x = gap + c * (cell_w + gap)
        y = gap + r * (th + label_h + gap)
        title = names[sid - 1] if sid - 1 < len(names) else ""
        draw.text((x + 4, y + 4), f"{sid}. {title}   (first frame | cleared)", fill=(240, 232, 220), font=font)
        sheet.paste(a, (x, y + label_h))
        sheet.paste(b, (x + THUMB_W + gap, y + label_h))
    sheet.save(out, optimize=True)


def main():
    ap = argparse.ArgumentParser(description="Contact sheet of the authored stages (first frame and clear).")
    ap.add_argument("--plume", default="build/release/bin/plume")
    ap.add_argument("--device", default="desktop")
    ap.add_argument("--from", dest="first", type=int, default=1)
    ap.add_argument("--to", dest="last", type=int, default=40)
    ap.add_argument("--out", default="docs/stages", help="prefix of the sheets (OUT-1.png, ...)")
    ap.add_argument("--keep", help="keep the full-size screenshots in this folder")
    args = ap.parse_args()
    if args.first < 1 or args.last < args.first:
        ap.error("--from must be at least 1 and --to at least --from")
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("contact_sheet: needs Pillow (Debian package python3-pil; run with /usr/bin/python3)", file=sys.stderr)
        return 1
    if not os.access(args.plume, os.X_OK):
        print(f"contact_sheet: no plume at {args.plume}", file=sys.stderr)
        return 1
    names = titles()
    work = tempfile.mkdtemp(prefix="stage-sheet-")
    shots_dir = args.keep or os.path.join(work, "shots")
    os.makedirs(shots_dir, exist_ok=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    shots = []
    ok = True
    try:
        # Reach the first stage asked for by clearing the ones before it.
        if args.first > 1:
            proc = run(args.plume, ["--autoplay", "--stages", str(args.first - 1), "--device", args.device,
                                    "--data-dir", data], timeout=1800)
            if proc.returncode != 0:
                sys.stderr.write(proc.stderr)
                return 1
        for sid in range(args.first, args.last + 1):
            before = os.path.join(work, f"before-{sid}")
            shutil.copytree(data, before)
            found = probe(args.plume, data, args.device)
            if not found or found[0] != sid:
                print(f"stage {sid}: not cleared by the stored strokes", file=sys.stderr)
                ok = False
                break
            _, first, clear = found
            a = os.path.join(shots_dir, f"stage{sid:02d}-first.png")
            b = os.path.join(shots_dir, f"stage{sid:02d}-clear.png")
            if not (shoot(args.plume, before, first, a, args.device, True) and
                    shoot(args.plume, before, clear, b, args.device, True)):
                print(f"stage {sid}: screenshot failed", file=sys.stderr)
                ok = False
                break
            shutil.rmtree(before)
            shots.append((sid, a, b))
            print(f"stage {sid}: first frame {first}, cleared frame {clear - AFTER_CLEAR}", file=sys.stderr)
        for k in range(0, len(shots), PER_SHEET):
            out = f"{args.out}-{k // PER_SHEET + 1}.png"
            compose(shots[k:k + PER_SHEET], names, out, args.first)
            print(f"wrote {out}", file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
