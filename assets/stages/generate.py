#!/usr/bin/env python3
"""Writes the authored stages: stage templates (stages/StageNN.json), their data assets
(data/stages/StageData_NN.json), the stage count and the address catalogue (addressables/play.json).

Each stage is described below in world units (the stage root sits at the origin). The crane starts
at (x, 5); its hinges hang a little below it. Solutions are stored as two strokes in the same
coordinates, the first point on the hinge. Run from anywhere: python3 assets/stages/generate.py
"""
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FLOOR_COLOR = [0.55, 0.42, 0.32, 1]
WALL_COLOR = [0.45, 0.35, 0.28, 1]
PIT_COLOR = [0.2, 0.17, 0.15, 1]
PRIZE_COLORS = [[0.95, 0.55, 0.2, 1], [0.3, 0.7, 0.45, 1], [0.85, 0.35, 0.6, 1], [0.35, 0.55, 0.9, 1]]
SWITCH_COLOR = [0.9, 0.25, 0.25, 1]
NODRAW_COLOR = [0.6, 0.6, 0.65, 0.45]

GOAL_LAYER = 12
NODRAW_LAYER = 11
TOUCHBLOCK_LAYER = 13


def shape(kind, size, color, order=0, points=None, outline=None):
    f = {"shape": kind, "size": size, "color": color, "sortingOrder": order}
    if points:
        f["points"] = points
    if outline:
        f["outlineColor"] = outline
        f["outlineWidth"] = 0.04
    return {"type": "Engine.ShapeRenderer", "fields": f}


def block(name, x, y, w, h, rot=0, color=None):
    """A static box of w x h centred at (x, y)."""
    return {"name": name, "position": [x, y, 0], "rotation": rot,
            "components": [{"type": "Engine.BoxCollider", "fields": {"size": [w, h, 1], "friction": 0.6}},
                           shape(0, [w, h], color or FLOOR_COLOR, 1)]}


class Stage:
    def __init__(self, crane_x, descent, start_y=5.0):
        self.crane_x = crane_x
        self.start_y = start_y
        self.descent = descent
        self.objects = []
        self.solution = []
        self.wrong = []
        self.prize_name = None
        self.prize_kinematic = False
        self.n = 0

    def name(self, base):
        self.n += 1
        return f"{base}{self.n}"

    def floor(self, x0, x1, top=-3.5, thickness=1.0):
        self.objects.append(block(self.name("Floor"), (x0 + x1) / 2, top - thickness / 2, x1 - x0, thickness))

    def wall(self, x, y, w, h, rot=0):
        self.objects.append(block(self.name("Wall"), x, y, w, h, rot, WALL_COLOR))

    def pit(self, x0, x1, top=-3.5, depth=1.6):
        """A goal hole between two floor ends: a bottom, and the goal trigger filling it."""
        w = x1 - x0
        bottom = top - depth
        self.objects.append(block(self.name("PitBottom"), (x0 + x1) / 2, bottom - 0.25, w + 0.2, 0.5, 0, PIT_COLOR))
        self.objects.append({"name": "Hole", "layer": GOAL_LAYER, "position": [(x0 + x1) / 2, (top + bottom) / 2 - 0.2, 0],
                             "components": [
                                 {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [w - 0.1, depth - 0.6, 1]}},
                                 {"type": "Plume.Hole", "fields": {"goalCollider": {"ref": "ROOT/Hole", "component": "Engine.BoxCollider"}}},
                                 shape(0, [w, depth], PIT_COLOR, 0)]})

    def prize(self, x, y, kind="ball", size=0.5, color=0, kinematic=False, mass=1.0):
        self.prize_name = "Prize"
        self.prize_kinematic = kinematic
        if kind == "ball":
            col = {"type": "Engine.CircleCollider", "fields": {"radius": size, "friction": 0.5}}
            vis = shape(1, [size * 2, size * 2], PRIZE_COLORS[color % 4], 3, outline=[0.3, 0.2, 0.1, 1])
        else:
            col = {"type": "Engine.BoxCollider", "fields": {"size": [size * 2, size * 2, 1], "friction": 0.5}}
            vis = shape(0, [size * 2, size * 2], PRIZE_COLORS[color % 4], 3, outline=[0.3, 0.2, 0.1, 1])
        self.objects.append({"name": "Prize", "position": [x, y, 0], "components": [
            {"type": "Engine.Rigidbody", "fields": {"isKinematic": kinematic, "mass": mass, "angularDrag": 0.3}},
            col, vis,
            {"type": "Plume.Prize", "fields": {"PrizeRigidBody": {"ref": "ROOT/Prize", "component": "Engine.Rigidbody"}}}]})

    def switch(self, x, y, w=1.0, h=0.6):
        self.objects.append({"name": self.name("Switch"), "position": [x, y, 0], "children": [], "components": [
            {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [w, h, 1]}},
            shape(0, [w, h * 0.6], SWITCH_COLOR, 2, outline=[0.4, 0.1, 0.1, 1]),
            {"type": "Engine.Animator", "fields": {
                "states": [{"name": "Idle"}, {"name": "Pushed", "hasPose": True, "positionOffset": [0, -h * 0.25, 0],
                                                "scale": [1, 0.5, 1], "duration": 0.1}],
                "transitions": [{"from": "Idle", "to": "Pushed", "parameter": "Is_Push", "value": True}],
                "defaultState": "Idle"}},
            {"type": "Plume.Game.SwitchObject"}]})
        idx = len(self.objects) - 1
        nm = self.objects[idx]["name"]
        comps = self.objects[idx]["components"]
        comps[3]["fields"] = {"switchAnimator": {"ref": f"ROOT/{nm}", "component": "Engine.Animator"},
                              "switchCollider": {"ref": f"ROOT/{nm}", "component": "Engine.BoxCollider"}}

    def electric(self, x, y, scale=1.0, rot=0):
        """A barrier: two emitters 6 x scale apart with the field between them."""
        nm = self.name("Electric")
        half = 3.0 * scale
        field_h = 6.0 * scale + 1.5 - 2.5
        spark = {"type": "Engine.ParticleSystem", "fields": {
            "startLifetime": 0.125 * scale, "startSpeed": 3, "startSize": 0.12, "rateOverTime": 30,
            "color": [1, 0.95, 0.4, 1], "endColor": [0.4, 0.8, 1, 0], "sortingOrder": 6}}
        self.objects.append({"name": nm, "position": [x, y, 0], "rotation": rot, "components": [
            {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [0.3, field_h, 1]}},
            shape(0, [0.12, field_h], [1, 0.9, 0.3, 0.85], 2),
            {"type": "Plume.ElectricGimmick", "fields": {
                "electricCollider": {"ref": f"ROOT/{nm}", "component": "Engine.BoxCollider"},
                "topBox": {"ref": f"ROOT/{nm}/Top", "component": "Engine.Transform"},
                "bottomBox": {"ref": f"ROOT/{nm}/Bottom", "component": "Engine.Transform"},
                "topElectricEffect": {"ref": f"ROOT/{nm}/Top", "component": "Engine.ParticleSystem"},
                "bottomElectricEffect": {"ref": f"ROOT/{nm}/Bottom", "component": "Engine.ParticleSystem"},
                "touchBlockCollider": {"ref": f"ROOT/{nm}/TouchBlock", "component": "Engine.BoxCollider"}}}],
            "children": [
                {"name": "Top", "position": [0, half, 0], "components": [
                    shape(0, [0.6, 0.5], [0.3, 0.3, 0.35, 1], 3), spark]},
                {"name": "Bottom", "position": [0, -half, 0], "components": [
                    shape(0, [0.6, 0.5], [0.3, 0.3, 0.35, 1], 3), spark]},
                {"name": "TouchBlock", "layer": TOUCHBLOCK_LAYER, "components": [
                    {"type": "Engine.BoxCollider", "fields": {"size": [0.3, 6.0 * scale + 1.5, 1]}}]}]})

    def nodraw(self, x, y, w, h):
        self.objects.append({"name": self.name("NoDraw"), "layer": NODRAW_LAYER, "position": [x, y, 0], "components": [
            {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [w, h, 1]}},
            shape(0, [w, h], NODRAW_COLOR, 1, outline=[0.4, 0.4, 0.45, 1])]})

    def stroke(self, right, pts, wrong=False):
        (self.wrong if wrong else self.solution).append({"isRight": right, "points": [list(p) for p in pts]})

    def build(self, sid):
        root = f"Stage{sid:02d}"
        comps = [{"type": "Plume.StageTemplate"}]
        text = json.dumps(self.objects).replace('"ROOT/', f'"{root}/')
        children = json.loads(text)
        if self.prize_kinematic:
            comps.append({"type": "Plume.SwitchManager", "fields": {
                "prizeRigidBody": {"ref": f"{root}/Prize", "component": "Engine.Rigidbody"}}})
        tmpl = {"object": {"name": root, "components": comps, "children": children}}
        data = {"type": "Plume.StageData", "fields": {
            "StageTemplate": {"template": f"stages/{root}.json"},
            "StartPosition": [self.crane_x, self.start_y],
            "DescentAmount": self.descent,
            "Solution": self.solution,
            "WrongSolution": self.wrong}}
        return root, tmpl, data


# Hinges sit 0.45 below the crane and 0.5 to each side of it (templates/Crane.json).
HX, HY = 0.5, 0.45
# The arms turn outward by this much when the crane opens (left clockwise, right the other way).
OPEN = 30.0


def hinge(st, right):
    return (st.crane_x + (HX if right else -HX), st.start_y - HY)


def arm(st, right, *offsets, opened=True):
    """A stroke from the hinge through points relative to it. With opened, the points are where
    they should be once the arm has opened, and are turned back to where they must be drawn."""
    hx, hy = hinge(st, right)
    ang = math.radians(OPEN if not right else -OPEN) if opened else 0.0
    c, s_ = math.cos(ang), math.sin(ang)
    pts = [(hx, hy)]
    for dx, dy in offsets:
        pts.append((round(hx + dx * c - dy * s_, 3), round(hy + dx * s_ + dy * c, 3)))
    return pts


def stub(st, right):
    """A short stroke that reaches nothing."""
    return arm(st, right, (0.7 if right else -0.7, -0.3), opened=False)


FLOOR = -3.5


def reach(st, x):
    """Offset from a hinge height to the floor switch tops, for arms aimed at floor point x."""
    return FLOOR - (st.start_y - HY) + 0.3


def stages():
    out = []

    def new(cx, descent=5.4):
        s = Stage(cx, descent)
        out.append(s)
        return s

    def wrong(s):
        s.stroke(False, stub(s, False), True)
        s.stroke(True, stub(s, True), True)

    def floor_with_pit(s, x0, x1, left=-9.5, right=9.5):
        s.floor(left, x0)
        s.floor(x1, right)
        s.pit(x0, x1)

    # 1. First stage: one wide switch right under the crane; the prize hangs over the hole.
    s = new(0)
    floor_with_pit(s, 3.0, 5.4)
    s.switch(0, FLOOR + 0.3, 3.0)
    s.prize(4.2, 0.5, kinematic=True)
    d = reach(s, 0)
    s.stroke(False, arm(s, False, (0.0, d * 0.5), (0.0, d)))
    s.stroke(True, arm(s, True, (0.0, d * 0.5), (0.0, d)))
    wrong(s)

    # 2. The hole on the left, a box prize.
    s = new(0)
    floor_with_pit(s, -5.6, -3.0)
    s.switch(0.3, FLOOR + 0.3, 2.0)
    s.prize(-4.3, 0.8, kind="box", size=0.5, color=1, kinematic=True)
    d = reach(s, 0)
    s.stroke(False, arm(s, False, (0.4, d * 0.5), (0.6, d)))
    s.stroke(True, arm(s, True, (-0.2, d * 0.5), (-0.3, d)))
    wrong(s)

    # 3. The switch lies off to the left: the left arm must reach out.
    s = new(1.0)
    floor_with_pit(s, 4.2, 6.6)
    s.switch(-1.6, FLOOR + 0.3, 1.2)
    s.prize(5.4, 1.0, color=2, kinematic=True)
    d = reach(s, 0)
    s.stroke(False, arm(s, False, (-0.5, d * 0.5), (-1.0, d)))
    s.stroke(True, arm(s, True, (0.1, -1.5)))
    wrong(s)

    # 4. The switch to the right, the hole far left.
    s = new(-1.0)
    floor_with_pit(s, -7.0, -4.6)
    s.switch(1.8, FLOOR + 0.3, 1.2)
    s.prize(-5.8, 1.2, color=3, kinematic=True, size=0.6)
    d = reach(s, 0)
    s.stroke(False, arm(s, False, (-0.1, -1.5)))
    s.stroke(True, arm(s, True, (0.5, d * 0.5), (1.0, d)))
    wrong(s)

    # 5. Two switches, one for each arm.
    s = new(0)
    floor_with_pit(s, 4.6, 7.0)
    s.switch(-1.8, FLOOR + 0.3, 1.2)
    s.switch(1.8, FLOOR + 0.3, 1.2)
    s.prize(5.8, 1.0, kind="box", size=0.55, kinematic=True)
    d = reach(s, 0)
    s.stroke(False, arm(s, False, (-0.5, d * 0.5), (-1.1, d)))
    s.stroke(True, arm(s, True, (0.5, d * 0.5), (1.1, d)))
    s.stroke(False, arm(s, False, (-0.5, d * 0.5), (-1.1, d)), True)
    s.stroke(True, stub(s, True), True)
    out[-1] = s

    # 6. A barrier stands right under the crane: arms drawn straight down touch it.
    s = new(0)
    floor_with_pit(s, -6.4, -4.0)
    s.electric(0, -1.5, 0.5)
    s.switch(-2.0, FLOOR + 0.3, 1.4)
    s.prize(-5.2, 1.0, color=1, kinematic=True)
    d = reach(s, 0)
    s.stroke(False, arm(s, False, (-0.6, d * 0.5), (-1.3, d)))
    s.stroke(True, arm(s, True, (0.8, -1.2)))
    s.stroke(False, arm(s, False, (0.55, -2.5), opened=False), True)
    s.stroke(True, arm(s, True, (-0.55, -2.5), opened=False), True)

    return out


def main():
    all_stages = stages()
    catalogue = {}
    os.makedirs(os.path.join(ROOT, "stages"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "data", "stages"), exist_ok=True)
    for i, st in enumerate(all_stages, start=1):
        root, tmpl, data = st.build(i)
        with open(os.path.join(ROOT, "stages", f"{root}.json"), "w") as f:
            json.dump(tmpl, f, indent=1)
            f.write("\n")
        path = f"data/stages/StageData_{i:02d}.json"
        with open(os.path.join(ROOT, path), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
        catalogue[f"ScriptableObject/StageData/StageData_{i:02d}"] = path
    with open(os.path.join(ROOT, "data", "stages", "StageCountData.json"), "w") as f:
        json.dump({"type": "Plume.StageCountData", "fields": {"StageDataCount": len(all_stages)}}, f)
        f.write("\n")
    catalogue["ScriptableObject/StageData/StageCountData"] = "data/stages/StageCountData.json"
    with open(os.path.join(ROOT, "addressables", "play.json"), "w") as f:
        json.dump(catalogue, f, indent=1)
        f.write("\n")
    print(f"{len(all_stages)} stages written")


if __name__ == "__main__":
    main()
