#!/usr/bin/env python3
"""The clip check refuses what a player would hear as wrong: a clipped effect, a loop whose seam
clicks, music shorter than 30 s, a silent clip; and passes clean ones. Clips are made with sox in a
scratch folder of the test's own."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def sox(*args):
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", *args], check=True, capture_output=True)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        se, bgm = os.path.join(tmp, "se"), os.path.join(tmp, "bgm")
        os.makedirs(se)
        os.makedirs(bgm)
        # 441 Hz fits 441 whole cycles in a second: a clean seam; 441.25 Hz ends on a crest.
        sox(os.path.join(se, "Clean.ogg"), "synth", "1", "sine", "441", "vol", "0.5")
        sox(os.path.join(se, "Clicks.ogg"), "synth", "1", "sine", "441.25", "vol", "0.5")
        sox("-b", "16", os.path.join(se, "Loud.wav"), "synth", "0.3", "square", "300", "gain", "6")
        sox("-b", "16", os.path.join(se, "Quiet.wav"), "synth", "0.3", "sine", "300", "vol", "0.001")
        sox(os.path.join(bgm, "Short.ogg"), "synth", "8", "sine", "220", "vol", "0.5")
        run = subprocess.run([sys.executable, os.path.join(HERE, "check.py"), tmp, "--json"],
                             capture_output=True, text=True)
        if run.returncode != 1:
            print(f"expected exit 1, got {run.returncode}: {run.stderr}")
            return 1
        rows = {r["clip"]: r for r in json.loads(run.stdout)["clips"]}
        expect = {"se/Clean.ogg": None, "se/Clicks.ogg": "seam", "se/Loud.wav": "clipped",
                  "se/Quiet.wav": "too quiet", "bgm/Short.ogg": "shorter than 30 s"}
        failed = 0
        for clip, word in expect.items():
            problems = rows[clip]["problems"]
            ok = not problems if word is None else any(word in p for p in problems)
            if not ok:
                print(f"{clip}: expected {word or 'no problem'}, got {problems}")
                failed += 1
        if subprocess.run([sys.executable, os.path.join(HERE, "check.py"), "--bogus"],
                          capture_output=True).returncode != 2:
            print("a bad option must exit 2")
            failed += 1
        print(f"{len(expect) + 1 - failed} passed, {failed} failed")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
