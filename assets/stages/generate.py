#!/usr/bin/env python3
"""Writes the authored stages: stage templates (stages/StageNN.json), their data assets
(data/stages/StageData_NN.json, with the stored right and wrong strokes), the stage count and the
address catalogue (addressables/play.json).

The stages run from the first sweep to the last combination of gimmicks, one new idea at a time.
The building blocks are in stagekit.py. Edit the list below and run the script again:

    python3 assets/stages/generate.py [--out ASSETS_DIR]

`plume_play_tests` (StagesTest) then plays every stage with its right strokes and its wrong ones.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stagekit import FLOOR, Stage  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def stages():
    out = []

    def new(title, cx, descent=5.55):
        s = Stage(title, cx, descent)
        out.append(s)
        return s

    def down(s, right, length, wrong=False):
        s.arm(right, (0, -length / 2), (0, -length), wrong=wrong)

    def both_down(s, length, wrong=False):
        down(s, False, length, wrong)
        down(s, True, length, wrong)

    def gate_course(s):
        """A slope down to a gate standing in a notch, and on past it to the hole."""
        s.floor(-9.7, -5.5, top=-1.6)
        s.ramp(-5.5, -1.6, -0.3, -3.2)
        s.floor(-9.7, 1.2, top=-3.2 - 0.3)
        s.ledge(-0.3, 0.3, -3.2, thickness=0.3)
        s.ramp(0.3, -3.2, 1.2, -3.45)
        s.floor_with_pit(1.2, 3.2, left=1.2)

    def press(s, right, x, top=FLOOR, wrong=False, via=None):
        """An arm whose tip comes down on (x, top) (aimed a little below, so the surface stops it)."""
        pts = ([via] if via else []) + [(x, top - 0.25)]
        s.arm_to(right, *pts, wrong=wrong)

    # 1 ---- the closing arms push the prize in
    s = new("Sweep it in", 0)
    s.floor_with_pit(-1.1, 1.1, stop="left", stop_height=1.2)
    s.prize(2.1, FLOOR + 0.45, size=0.45)
    down(s, True, 4.8)
    s.stub(False, wrong=False)
    both_down(s, 1.5, wrong=True)

    # 2 ---- a switch lets the prize go
    s = new("Press the switch", 0)
    s.floor_with_pit(3.0, 5.4)
    s.switch(0, FLOOR, 1.2)
    s.rail(-8.9, -1.2)
    s.rail(1.2, 2.8)
    s.rail(5.6, 8.9)
    s.electric(-1.8, 2.7, 0.63)
    s.electric(1.8, 2.7, 0.63)
    s.prize(4.2, 0.5, kinematic=True)
    press(s, True, 0.2)
    s.stub(False, wrong=False)
    both_down(s, 1.5, wrong=True)

    # 3 ---- one long arm, bent outward
    s = new("Reach out", 0)
    s.floor_with_pit(1.1, 2.9)
    s.prize(4.0, FLOOR + 0.45, size=0.45, color=1)
    s.arm_to(True, (2.6, 0.0), (4.9, -3.8))
    s.stub(False, wrong=False)
    down(s, True, 4.8, wrong=True)
    s.stub(False)

    # 4 ---- aim at a switch off to one side
    s = new("Off to the side", 0)
    s.floor_with_pit(3.4, 5.8)
    s.switch(-5.0, FLOOR, 1.0)
    s.rail(-8.9, -5.9)
    s.prize(4.6, 1.0, kind="box", size=0.5, color=1, kinematic=True)
    press(s, False, -5.0, via=(-2.4, 0.6))
    s.stub(True, wrong=False)
    both_down(s, 4.8, wrong=True)

    # 5 ---- a box on a shelf: land behind it
    s = new("Off the shelf", 0, descent=3.0)
    s.floor_with_pit(-1.9, 0.5, stop="right", stop_height=2.0)
    s.ledge(-9.7, -1.9, -1.0)
    s.prize(-3.0, -1.0 + 0.45, kind="box", size=0.45, color=2)
    s.arm_to(False, (-4.1, -1.4))
    s.stub(True, wrong=False)
    s.arm_to(False, (-2.3, -1.4), wrong=True)
    s.stub(True)

    # 6 ---- two switches, one for each arm
    s = new("Both hands", 0)
    s.floor_with_pit(-6.8, -4.4)
    s.switch(-2.4, FLOOR, 1.0)
    s.switch(2.4, FLOOR, 1.0)
    s.rail(3.3, 8.9)
    s.prize(-5.6, 1.0, color=2, kinematic=True)
    press(s, False, -2.4)
    press(s, True, 2.4)
    press(s, False, -2.4, wrong=True)
    s.stub(True)

    # 7 ---- a tall box topples into the hole
    s = new("Topple", 0)
    s.floor_with_pit(-2.7, -0.1)
    s.rail(0.1, 8.9)
    s.rail(-8.9, -4.5)
    s.prize(-3.4, FLOOR + 0.9, kind="box", size=0.3, height=0.9, color=3)
    s.arm_to(False, (-2.9, 0.0), (-4.0, -2.0))
    s.stub(True, wrong=False)
    s.arm_to(False, (-2.1, 0.0), (-2.4, -4.0), wrong=True)
    s.stub(True)

    # 8 ---- opening arms knock the prize off a high shelf
    s = new("Knock it down", 0)
    s.floor_with_pit(2.4, 4.4)
    s.rail(-8.9, 2.2)
    s.rail(4.6, 8.9)
    s.ledge(1.0, 2.4, 2.0)
    s.prize(1.7, 2.4, size=0.4, color=3)
    s.arm(True, (0.0, -1.1), (0.0, -2.2))
    s.stub(False, wrong=False)
    s.arm(True, (0.0, -1.5), (0.0, -3.5), wrong=True)
    s.stub(False)

    # 9 ---- released onto a slope, the prize rolls to the hole
    s = new("Drop and roll", 0)
    s.floor(-9.7, -8.8)
    s.floor_with_pit(-8.8, -6.6, left=-8.8)
    s.ramp(-1.3, 0.0, -6.6, -2.0)
    s.switch(2.0, FLOOR, 1.2)
    s.prize(-2.0, 1.2, size=0.4, color=0, kinematic=True)
    press(s, True, 2.0)
    s.arm(False, (-0.3, -0.6))
    down(s, True, 1.5, wrong=True)
    s.stub(False)

    # 10 ---- grip the gate and lift it: the ball rolls through
    s = new("Lift the gate", 0)
    gate_course(s)
    s.electric(-1.8, 2.7, 0.63)
    s.electric(1.8, 2.7, 0.63)
    s.rail(3.4, 8.9)
    s.loose(0, -3.2 + 0.85, 0.6, 1.7, mass=2.0, friction=0.8, name="Gate")
    s.prize(-1.2, -3.1 + 0.45, size=0.4, color=0)
    s.arm(False, (0, -1.4))
    s.arm(True, (0, -1.4))
    both_down(s, 4.6, wrong=True)

    # 11 ---- two switches at two heights: the arms must differ
    s = new("High and low", 0)
    s.floor_with_pit(4.6, 6.8)
    s.pedestal(2.3, -1.8, 1.4)
    s.switch(2.3, -1.8, 1.0)
    s.switch(-2.5, FLOOR, 1.0)
    s.prize(5.7, 1.2, color=3, kinematic=True, size=0.5)
    press(s, True, 2.3, -1.8)
    press(s, False, -2.5)
    press(s, True, 2.3, -1.8, wrong=True)
    press(s, False, -2.5, -1.8, wrong=True)

    # 12 ---- the left arm would push it the wrong way: the right one crosses over
    s = new("Cross over", 0, descent=2.5)
    s.floor_with_pit(-3.6, -1.6, stop="left", stop_height=2.0)
    s.pedestal(-0.9, -1.2, 0.5)
    s.prize(-0.9, -1.2 + 0.4, size=0.4, color=1)
    s.arm_to(True, (-0.3, -1.05))
    s.arm(False, (-0.5, -0.4))
    s.arm_to(False, (-1.7, -1.05), wrong=True)
    s.stub(True)

    # 13 ---- sparks: touch the barrier and the attempt fails
    s = new("Sparks", 0)
    s.floor_with_pit(4.6, 7.0)
    s.electric(-4.6, -1.7, 0.5)
    s.rail(1.0, 4.4)
    s.rail(7.2, 8.9)
    s.rail(-8.9, -5.3)
    s.switch(-3.6, FLOOR, 1.0)
    s.prize(5.8, 1.2, kind="box", size=0.5, color=1, kinematic=True)
    press(s, False, -3.6)
    s.stub(True, wrong=False)
    press(s, False, -4.6, wrong=True)
    s.stub(True)

    # 14 ---- wires hang beside the crane: draw the arms inward so they open straight
    s = new("Hanging wires", 0)
    s.floor_with_pit(4.4, 6.6)
    s.electric(-1.8, 2.7, 0.63)
    s.electric(1.8, 2.7, 0.63)
    s.switch(0, FLOOR, 1.6)
    s.prize(5.5, 1.0, color=2, kinematic=True)
    s.arm_to(False, (-0.5, -2.0), (-0.5, FLOOR - 0.25))
    s.arm_to(True, (0.5, -2.0), (0.5, FLOOR - 0.25))
    both_down(s, 3.2, wrong=True)

    # 15 ---- three switches: the closing arms sweep the middle one
    s = new("Three in a row", 0.5)
    s.floor_with_pit(-6.4, -4.0)
    for x in (-1.6, 0.5, 2.6):
        s.switch(x, FLOOR, 1.0)
    s.prize(-5.2, 1.5, kind="box", size=0.45, color=2, kinematic=True)
    press(s, False, -1.6)
    press(s, True, 2.6)
    s.stub(False)
    press(s, True, 2.6, wrong=True)

    # 16 ---- the switch lies down a narrow well: come straight down into it
    s = new("Down the well", 0)
    s.floor_with_pit(3.6, 6.0)
    s.block(-3.25, -2.25, 0.3, 2.5)
    s.block(-1.95, -2.25, 0.3, 2.5)
    s.switch(-2.6, FLOOR, 0.9)
    s.prize(4.8, 1.0, size=0.5, color=3, kinematic=True)
    s.arm_to(False, (-2.6, 0.6), (-2.6, FLOOR - 0.25))
    s.stub(True, wrong=False)
    press(s, False, -2.6, wrong=True)
    s.stub(True)

    # 17 ---- a barrier right beside the second switch
    s = new("Short and sweet", 1.0)
    s.floor_with_pit(-6.0, -3.6)
    s.electric(3.7, -1.7, 0.5)
    s.switch(-0.4, FLOOR, 1.0)
    s.switch(2.6, FLOOR, 0.9)
    s.rail(-3.4, -1.4)
    s.prize(-4.8, 1.2, color=1, kinematic=True, size=0.45)
    press(s, False, -0.4)
    press(s, True, 2.6)
    press(s, False, -0.4, wrong=True)
    down(s, True, 6.0, wrong=True)

    # 18 ---- no drawing over the grey band: go round it
    s = new("Round the band", 0)
    s.floor_with_pit(-6.4, -4.0)
    s.nodraw(-1.0, 3.2, 1.6, 0.5)
    s.switch(-2.2, FLOOR, 1.4)
    s.prize(-5.2, 1.0, kind="box", size=0.5, color=0, kinematic=True)
    s.arm(False, (0.7, -0.4), (0.7, -1.9), (-0.4, -3.6))
    s.stub(True, wrong=False)
    s.arm(False, (0, -3.0), wrong=True)
    s.stub(True)

    # 19 ---- a barrier behind the ball: land between them
    s = new("Mind the post", 0)
    s.floor_with_pit(-1.2, 1.2, stop="right", stop_height=1.2)
    s.rail(1.7, 8.9)
    s.rail(-8.9, -4.6)
    s.electric(-4.1, -2.2, 0.5)
    s.prize(-2.4, FLOOR + 0.45, size=0.45, color=3)
    down(s, False, 5.6)
    s.stub(True, wrong=False)
    down(s, False, 7.6, wrong=True)
    s.stub(True)

    # 20 ---- two switches far apart
    s = new("Wide apart", 0)
    s.floor(-9.7, 6.6)
    s.floor_with_pit(6.6, 8.6, left=6.6)
    s.switch(-4.3, FLOOR, 1.0)
    s.switch(4.3, FLOOR, 1.0)
    s.prize(7.6, 1.0, kind="box", size=0.5, color=1, kinematic=True)
    press(s, False, -4.3, via=(-2.6, 0.2))
    press(s, True, 4.3, via=(2.6, 0.2))
    both_down(s, 4.8, wrong=True)

    # 21 ---- topple the tower inward, with a barrier right behind it
    s = new("Tower", 0)
    s.floor_with_pit(-0.7, 1.9)
    s.electric(3.8, -1.9, 0.5)
    s.prize(2.6, FLOOR + 0.9, kind="box", size=0.3, height=0.9, color=0)
    s.arm_to(True, (2.2, 0.0), (3.2, -2.0))
    s.stub(False, wrong=False)
    s.arm_to(True, (2.6, 0.0), (4.2, -2.0), wrong=True)
    s.stub(False)

    # 22 ---- scoop the ball out of its dish
    s = new("Scoop", 0, descent=3.0)
    s.floor_with_pit(-1.2, 1.2, stop="right", stop_height=1.2)
    s.cup(-3.7, -1.9, FLOOR, 0.25)
    s.prize(-2.6, FLOOR + 0.4, size=0.4, color=2)
    s.arm_to(False, (-3.4, -3.3))
    s.stub(True, wrong=False)
    s.arm_to(False, (-2.0, -3.3), wrong=True)
    s.stub(True)

    # 23 ---- press the far end of the tray and the ball rolls off
    s = new("Tip the tray", 0)
    s.floor_with_pit(-4.0, -2.1)
    s.rail(-8.9, -4.2)
    s.rail(-1.9, 8.9)
    s.lever(-0.5, -2.4, 3.2, pivot=0.0, lo=0, hi=20)
    s.prize(-0.4, -2.4 + 0.125 + 0.35, size=0.35, color=1)
    s.arm_to(True, (-1.85, -2.6))
    s.stub(False, wrong=False)
    s.arm_to(False, (-1.8, -2.5), wrong=True)
    s.stub(True)

    # 24 ---- a barrier stands right behind the hole: push gently, the box must stop in it
    s = new("Backstop", 0)
    s.floor_with_pit(1.8, 3.0)
    s.electric(3.45, -1.9, 0.5)
    s.prize(0.8, FLOOR + 0.4, kind="box", size=0.4, color=0)
    s.arm_to(False, (-0.3, -0.6), (0.0, -3.2))
    s.stub(True, wrong=False)
    s.stub(False)
    down(s, True, 4.8, wrong=True)

    # 25 ---- the gate again, between two live wires
    s = new("Gate between wires", 0)
    gate_course(s)
    s.electric(-1.3, 3.0, 0.5)
    s.electric(1.3, 3.0, 0.5)
    s.loose(0, -3.2 + 0.85, 0.6, 1.7, mass=2.0, friction=0.8, name="Gate")
    s.prize(-1.2, -3.1 + 0.45, size=0.4, color=3)
    s.arm_to(False, (-0.72, -2.4))
    s.arm_to(True, (0.72, -2.4))
    s.arm(False, (0, -1.4), wrong=True)
    s.arm(True, (0, -1.4), wrong=True)

    # 26 ---- wires hang outside the switches: aim the arms so they open no wider
    s = new("Inside the wires", 0)
    s.floor_with_pit(-7.0, -4.8)
    s.electric(-2.05, 3.2, 0.5)
    s.electric(2.05, 3.2, 0.5)
    s.switch(-1.3, FLOOR, 0.9)
    s.switch(1.3, FLOOR, 0.9)
    s.prize(-5.9, 1.2, color=1, kinematic=True)
    press(s, False, -1.3)
    press(s, True, 1.3)
    both_down(s, 3.2, wrong=True)

    # 27 ---- knock it off the high shelf on the left, past the grey band
    s = new("High shelf", 0)
    s.floor_with_pit(-4.2, -2.2)
    s.ledge(-2.2, -0.9, 2.0)
    s.nodraw(-0.15, 2.6, 0.3, 1.4)
    s.prize(-1.5, 2.4, size=0.4, color=0)
    s.arm(False, (0.0, -1.2), (0.0, -2.3))
    s.arm(True, (0.6, -0.4))
    s.arm(False, (0.0, -1.5), (0.0, -3.6), wrong=True)
    s.stub(True)

    # 28 ---- the tower on a pedestal, a no-draw band above it
    s = new("Tall order", 0)
    s.floor_with_pit(-4.4, -1.6)
    s.pedestal(-5.1, -2.3, 0.8)
    s.nodraw(-1.4, 3.0, 0.9, 0.5)
    s.prize(-5.1, -2.3 + 0.9, kind="box", size=0.3, height=0.9, color=2)
    s.arm_to(False, (-2.8, 0.6), (-5.8, -2.2))
    s.stub(True, wrong=False)
    s.arm_to(False, (-4.4, -1.6), wrong=True)
    s.stub(True)

    # 29 ---- the ramp runs under a live wire: press the switch without touching it
    s = new("Under the wire", 1.0)
    s.floor(-9.7, 7.0)
    s.floor_with_pit(7.0, 9.0, left=7.0)
    s.ramp(2.4, 0.3, 7.0, -2.0)
    s.electric(5.6, 1.2, 0.45, rot=90)
    s.switch(-1.4, FLOOR, 1.0)
    s.prize(3.1, 1.2, size=0.4, color=2, kinematic=True)
    press(s, False, -1.4)
    s.arm(True, (0.5, -0.3))
    press(s, False, -1.4, wrong=True)
    s.arm_to(True, (3.2, 1.6), (5.0, 0.2), wrong=True)

    # 30 ---- the tray again, with the hole on the right and a band in the way
    s = new("Tray on the right", 0)
    s.floor_with_pit(2.1, 4.0)
    s.rail(-8.9, 1.9)
    s.rail(4.2, 8.9)
    s.lever(0.5, -2.4, 3.2, pivot=0.0, lo=-20, hi=0)
    s.nodraw(0.9, 2.4, 1.2, 0.5)
    s.prize(0.4, -2.4 + 0.125 + 0.35, size=0.35, color=3)
    s.arm_to(False, (1.85, -2.6))
    s.stub(True, wrong=False)
    s.arm_to(True, (1.8, -2.5), wrong=True)
    s.stub(False)

    # 31 ---- cross over to the right, with a barrier behind the hole
    s = new("Cross back", 0, descent=2.5)
    s.floor_with_pit(1.6, 3.6, stop="right", stop_height=2.0)
    s.electric(-2.2, 2.4, 0.6)
    s.pedestal(0.9, -1.2, 0.5)
    s.prize(0.9, -1.2 + 0.4, size=0.4, color=2)
    s.arm_to(False, (0.3, -1.05))
    s.arm(True, (0.5, -0.4))
    s.arm_to(True, (1.7, -1.05), wrong=True)
    s.stub(False)

    # 32 ---- two steps, and a barrier beyond the higher one
    s = new("Steps", 0)
    s.floor_with_pit(-7.2, -5.0)
    s.pedestal(-2.4, -2.5, 1.2)
    s.switch(-2.4, -2.5, 1.0)
    s.pedestal(2.4, -1.4, 1.2)
    s.switch(2.4, -1.4, 1.0)
    s.electric(3.9, -1.2, 0.5)
    s.prize(-6.1, 1.0, kind="box", size=0.5, color=3, kinematic=True)
    press(s, False, -2.4, -2.5)
    press(s, True, 2.4, -1.4)
    press(s, False, -2.4, -1.4, wrong=True)
    press(s, True, 2.4, -1.4, wrong=True)

    # 33 ---- a box on the right-hand shelf, a band beside the hinge
    s = new("Shelf on the right", 0, descent=3.0)
    s.floor_with_pit(-0.5, 1.9, stop="left", stop_height=2.0)
    s.ledge(1.9, 9.7, -1.0)
    s.nodraw(1.6, 3.4, 0.5, 1.2)
    s.prize(3.0, -1.0 + 0.45, kind="box", size=0.45, color=1)
    s.arm_to(True, (4.1, -1.4))
    s.stub(False, wrong=False)
    s.arm_to(True, (2.3, -1.4), wrong=True)
    s.stub(False)

    # 34 ---- down the well again, a barrier hanging beyond it
    s = new("Deep well", 0.5)
    s.floor_with_pit(-6.8, -4.4)
    s.block(2.35, -2.0, 0.3, 3.0)
    s.block(3.65, -2.0, 0.3, 3.0)
    s.switch(3.0, FLOOR, 0.9)
    s.electric(4.6, 1.4, 0.5)
    s.prize(-5.6, 1.2, color=3, kinematic=True)
    s.arm_to(True, (3.0, 1.0), (3.0, FLOOR - 0.25))
    s.stub(False, wrong=False)
    press(s, True, 3.0, wrong=True)
    s.stub(False)

    # 35 ---- the post behind the ball, and a band to draw round
    s = new("Post and band", 0)
    s.floor_with_pit(-1.2, 1.2)
    s.electric(-3.7, -2.2, 0.5)
    s.nodraw(-0.5, 2.5, 0.8, 0.6)
    s.prize(-2.4, FLOOR + 0.45, size=0.45, color=0)
    s.arm(False, (-0.8, -1.35), (-0.92, -3.71))
    s.stub(True, wrong=False)
    down(s, False, 7.0, wrong=True)
    s.stub(True)

    # 36 ---- push the tower over into the hole on the left: the right arm drawn across
    s = new("Push it over", 0, descent=3.0)
    s.floor_with_pit(-4.7, -2.3)
    s.block(-4.85, -2.5, 0.3, 2.0)
    s.prize(-1.9, FLOOR + 0.9, kind="box", size=0.3, height=0.9, color=1)
    s.arm_to(True, (-1.3, -2.8))
    s.arm(False, (-0.5, -0.4))
    s.arm_to(False, (-2.8, -2.8), wrong=True)
    s.stub(True)

    # 37 ---- switches far out, wires hanging close to the crane
    s = new("Long reach", 0)
    s.floor_with_pit(5.6, 7.8)
    s.electric(-2.0, 3.4, 0.45)
    s.electric(2.0, 3.4, 0.45)
    s.switch(-3.6, FLOOR, 1.0)
    s.switch(3.6, FLOOR, 1.0)
    s.prize(6.7, 1.2, kind="box", size=0.5, color=2, kinematic=True)
    s.arm_to(False, (-1.3, 2.0), (-3.6, 1.0), at_top=True)
    s.arm_to(True, (1.3, 2.0), (3.6, 1.0), at_top=True)
    press(s, False, -3.6, wrong=True)
    press(s, True, 3.6, wrong=True)

    # 38 ---- three switches between two barriers
    s = new("Three between posts", 0.5)
    s.floor_with_pit(-7.6, -5.2)
    for x in (-2.5, 0.5, 3.5):
        s.switch(x, FLOOR, 1.0)
    s.electric(-3.8, -1.9, 0.5)
    s.electric(4.8, -1.9, 0.5)
    s.prize(-6.4, 1.4, kind="box", size=0.45, color=0, kinematic=True)
    press(s, False, -2.5)
    press(s, True, 3.5)
    press(s, False, -1.6, wrong=True)
    press(s, True, 2.6, wrong=True)

    # 39 ---- the gate with grey bands under both hinges
    s = new("Gate behind bands", 0)
    gate_course(s)
    s.electric(-1.8, 2.7, 0.63)
    s.electric(1.8, 2.7, 0.63)
    s.rail(3.4, 8.9)
    s.nodraw(-0.65, 3.9, 0.7, 0.3)
    s.nodraw(0.65, 3.9, 0.7, 0.3)
    s.loose(0, -3.2 + 0.85, 0.6, 1.7, mass=2.0, friction=0.8, name="Gate")
    s.prize(-1.2, -3.1 + 0.45, size=0.4, color=1)
    s.arm(False, (0.42, -0.5), (0.42, -1.5))
    s.arm(True, (-0.42, -0.5), (-0.42, -1.5))
    s.arm(False, (-0.45, -0.5), (-0.45, -1.5), wrong=True)
    s.arm(True, (0.45, -0.5), (0.45, -1.5), wrong=True)

    # 40 ---- everything at once: a well, a step, a barrier and a band
    s = new("Last claw", 0)
    s.floor_with_pit(-8.2, -6.0)
    s.block(-3.15, -2.2, 0.3, 2.6)
    s.block(-1.85, -2.2, 0.3, 2.6)
    s.switch(-2.5, FLOOR, 0.9)
    s.pedestal(2.6, -1.6, 1.2)
    s.switch(2.6, -1.6, 1.0)
    s.electric(4.1, -1.3, 0.5)
    s.nodraw(0.4, 3.2, 0.6, 0.4)
    s.prize(-7.1, 1.2, size=0.5, color=2, kinematic=True)
    s.arm_to(False, (-2.5, 0.8), (-2.5, FLOOR - 0.25))
    press(s, True, 2.6, -1.6)
    press(s, False, -2.5, wrong=True)
    press(s, True, 2.6, -1.6, wrong=True)

    # Stages alike in idea go to opposite sides; wires beside the crane keep each stage to its own
    # way of drawing (not on the first stage, which comes before the barriers).
    for st in out:
        if st.title in MIRRORED:
            st.mirror()
        if st.title not in UNGUARDED:
            st.guard_wires()
    by_title = {st.title: st for st in out}
    if len(by_title) != len(out) or sorted(by_title) != sorted(ORDER):
        raise ValueError("ORDER must name every stage once")
    return [by_title[t] for t in ORDER]


MIRRORED = {"Round the band", "Scoop", "Sparks", "High and low"}
UNGUARDED = {"Push it over"}

# The order of play: difficulty (the share of tools/stage-difficulty's stroke pairs that fail)
# rises with the stage number, and each of the first ten stages brings one new element
# (docs/PLAY.md has the table).
ORDER = [
    "Push it over",
    "Mind the post",
    "Tip the tray",
    "Off to the side",
    "Drop and roll",
    "Cross over",
    "Reach out",
    "Knock it down",
    "Round the band",
    "Lift the gate",
    "Tray on the right",
    "Under the wire",
    "Topple",
    "Cross back",
    "Gate behind bands",
    "Inside the wires",
    "Hanging wires",
    "Backstop",
    "High shelf",
    "Press the switch",
    "Down the well",
    "Shelf on the right",
    "Steps",
    "Three in a row",
    "High and low",
    "Sparks",
    "Sweep it in",
    "Tower",
    "Deep well",
    "Gate between wires",
    "Off the shelf",
    "Post and band",
    "Short and sweet",
    "Tall order",
    "Wide apart",
    "Both hands",
    "Last claw",
    "Long reach",
    "Scoop",
    "Three between posts",
]


def write(all_stages, root):
    """Writes the templates, the data assets, the count and the catalogue under the assets folder
    `root`; stage files past the new count are removed."""
    catalogue = {}
    os.makedirs(os.path.join(root, "stages"), exist_ok=True)
    os.makedirs(os.path.join(root, "data", "stages"), exist_ok=True)
    os.makedirs(os.path.join(root, "addressables"), exist_ok=True)
    for i, st in enumerate(all_stages, start=1):
        name, tmpl, data = st.build(i)
        with open(os.path.join(root, "stages", f"{name}.json"), "w") as f:
            json.dump(tmpl, f, indent=1)
            f.write("\n")
        path = f"data/stages/StageData_{i:02d}.json"
        with open(os.path.join(root, path), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
        catalogue[f"ScriptableObject/StageData/StageData_{i:02d}"] = path
    for i in range(len(all_stages) + 1, 1000):
        stale = [os.path.join(root, "stages", f"Stage{i:02d}.json"),
                 os.path.join(root, "data", "stages", f"StageData_{i:02d}.json")]
        if not any(os.path.exists(p) for p in stale):
            break
        for p in stale:
            if os.path.exists(p):
                os.remove(p)
    with open(os.path.join(root, "data", "stages", "StageCountData.json"), "w") as f:
        json.dump({"type": "Plume.StageCountData", "fields": {"StageDataCount": len(all_stages)}}, f)
        f.write("\n")
    catalogue["ScriptableObject/StageData/StageCountData"] = "data/stages/StageCountData.json"
    with open(os.path.join(root, "addressables", "play.json"), "w") as f:
        json.dump(catalogue, f, indent=1)
        f.write("\n")
    print(f"{len(all_stages)} stages written to {root}", file=sys.stderr)


def main():
    ap = argparse.ArgumentParser(description="Writes the authored stages.")
    ap.add_argument("--out", default=ROOT, help="assets folder to write into (default: this checkout's)")
    ap.add_argument("--only", type=int, nargs="*", help="write only these stages (1-based), renumbered from 1")
    args = ap.parse_args()
    all_stages = stages()
    if args.only:
        all_stages = [all_stages[i - 1] for i in args.only]
    write(all_stages, args.out)


if __name__ == "__main__":
    main()
