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
        if kinematic:
            # A clamp on its wire shows that the prize is held until the switches let go.
            self.objects.append({"name": "Clamp", "position": [x, y + size + 0.12, 0.1], "components": [
                shape(0, [size * 1.2, 0.18], [0.3, 0.3, 0.35, 1], 2)]})
            self.objects.append({"name": "Wire", "position": [x, y + size + 2.2, 0.2], "components": [
                shape(0, [0.06, 4.0], [0.3, 0.3, 0.35, 1], 1)]})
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
                "topBox": {"ref": f"ROOT/{nm}/Top"},
                "bottomBox": {"ref": f"ROOT/{nm}/Bottom"},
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


def arm(st, right, *offsets, opened=False):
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


def reach(st, x=0, floor=FLOOR):
    """The drop from the hinge to a little below the floor once the crane is fully down, so that
    an arm of that length is stopped by the floor inside a switch lying on it."""
    return floor - 0.3 - (st.start_y - HY - st.descent)


def stages():
    out = []

    def new(cx, descent=5.55):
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

    def tip(s, right, tx, ty, bend=0.0):
        """A straight arm whose tip, once opened and fully down, is at world (tx, ty); bend pushes
        its middle sideways."""
        hx, hy = hinge(s, right)
        fy = hy - s.descent
        dx, dy = tx - hx, ty - fy
        return arm(s, right, (dx * 0.5 + bend, dy * 0.5), (dx, dy), opened=True)

    def pair(s, lt, rt, lbend=0.0, rbend=0.0):
        s.stroke(False, tip(s, False, *lt, bend=lbend))
        s.stroke(True, tip(s, True, *rt, bend=rbend))

    F = FLOOR - 0.2  # tips aimed just below the floor are stopped on it

    # 6. A barrier close on the right: a long right arm touches it, a short one does not.
    s = new(0)
    floor_with_pit(s, -6.6, -4.2)
    s.electric(2.5, -1.6, 0.45)
    s.switch(-1.9, FLOOR + 0.3, 1.4)
    s.prize(-5.4, 1.2, color=1, kinematic=True)
    pair(s, (-1.9, F), (1.4, -1.9))
    s.stroke(False, tip(s, False, -1.9, F), True)
    s.stroke(True, tip(s, True, 2.7, -2.2), True)

    # 7. Three switches: the closing arms sweep the middle one.
    s = new(0.5)
    floor_with_pit(s, -6.2, -3.8)
    for x in (-1.5, 0.5, 2.5):
        s.switch(x, FLOOR + 0.3, 1.0)
    s.prize(-5.0, 1.5, kind="box", size=0.45, color=2, kinematic=True)
    pair(s, (-1.5, F), (2.5, F))
    s.stroke(False, stub(s, False), True)
    s.stroke(True, tip(s, True, 2.5, F), True)

    # 8. A ball on a tilted ledge: released, it rolls off into the hole below the ledge.
    s = new(-1.0)
    s.floor(-9.5, 2.0)
    s.floor(5.0, 9.5)
    s.pit(2.0, 5.0)
    s.wall(5.6, -0.75, 2.2, 0.3, rot=8)
    s.wall(6.8, 0.1, 0.3, 1.6)
    s.switch(-3.0, FLOOR + 0.3, 1.4)
    s.prize(6.1, -0.15, color=0, size=0.4, kinematic=True)
    pair(s, (-3.0, F), (1.0, F))
    wrong(s)

    # 9. The switch sits on a pedestal: a long arm is stopped by it before the short one reaches.
    s = new(0)
    floor_with_pit(s, 3.6, 6.0)
    s.wall(-2.0, -2.5, 1.6, 2.0)
    s.switch(-2.0, -1.5 + 0.3, 1.4)
    s.prize(4.8, 1.0, color=3, kinematic=True, size=0.55)
    pair(s, (-2.0, -1.5 - 0.2), (1.6, -1.6))
    s.stroke(False, stub(s, False), True)
    s.stroke(True, tip(s, True, 1.6, -1.6), True)

    # 10. A no-draw band under the left hinge: the stroke must go round it.
    s = new(0)
    floor_with_pit(s, -6.4, -4.0)
    s.nodraw(-1.0, 3.2, 1.6, 0.5)
    s.switch(-2.0, FLOOR + 0.3, 1.4)
    s.prize(-5.2, 1.0, kind="box", size=0.5, color=0, kinematic=True)
    hx, hy = hinge(s, False)
    s.stroke(False, [(hx, hy), (hx + 0.7, hy - 0.4), (hx + 0.7, hy - 1.9), (hx - 0.2, hy - 2.8)])
    s.stroke(True, tip(s, True, 1.6, -1.8))
    s.stroke(False, arm(s, False, (0, -3.0)), True)
    s.stroke(True, tip(s, True, 1.6, -1.8), True)

    # 11. Two switches wide apart, a big ball.
    s = new(0)
    floor_with_pit(s, 4.8, 7.6)
    s.switch(-2.1, FLOOR + 0.3, 1.0)
    s.switch(2.1, FLOOR + 0.3, 1.0)
    s.prize(6.2, 1.4, color=2, kinematic=True, size=0.75)
    pair(s, (-2.1, F), (2.1, F))
    s.stroke(False, tip(s, False, -2.1, F), True)
    s.stroke(True, stub(s, True), True)

    # 12. A barrier on the right: the right arm must stay short and close.
    s = new(1.0)
    floor_with_pit(s, -5.0, -2.6)
    s.electric(3.4, -1.8, 0.5)
    s.switch(-0.6, FLOOR + 0.3, 1.2)
    s.prize(-3.8, 1.2, color=1, kinematic=True, size=0.45)
    pair(s, (-0.6, F), (2.4, -2.3))
    s.stroke(False, tip(s, False, -0.6, F), True)
    s.stroke(True, arm(s, True, (1.6, -1.0), (2.9, -2.2), opened=False), True)

    # 13. The hole far to the right below a ledge, the prize a small ball.
    s = new(-2.0)
    s.floor(-9.5, 4.4)
    s.floor(7.4, 9.5)
    s.pit(4.4, 7.4)
    s.wall(8.0, -0.75, 2.2, 0.3, rot=8)
    s.wall(9.2, 0.1, 0.3, 1.6)
    s.switch(-4.0, FLOOR + 0.3, 1.4)
    s.prize(8.5, -0.2, size=0.35, color=3, kinematic=True)
    pair(s, (-4.0, F), (0.0, F))
    wrong(s)

    # 14. Two switches and a barrier between them: both arms drawn straight out.
    s = new(0)
    floor_with_pit(s, -7.4, -5.0)
    s.switch(-2.0, FLOOR + 0.3, 1.0)
    s.switch(2.0, FLOOR + 0.3, 1.0)
    s.electric(4.0, -1.8, 0.5)
    s.prize(-6.2, 1.0, color=0, kinematic=True, size=0.5)
    pair(s, (-2.0, F), (2.0, F))
    s.stroke(False, tip(s, False, -2.0, F), True)
    s.stroke(True, tip(s, True, 3.9, -2.0), True)

    # 15. The crane far left; the switch under its right side, guarded by a no-draw zone.
    s = new(-4.0)
    floor_with_pit(s, 2.0, 4.4)
    s.nodraw(-3.0, 3.0, 1.4, 0.5)
    s.switch(-3.0, FLOOR + 0.3, 1.2)
    s.prize(3.2, 1.6, color=2, kinematic=True, size=0.6)
    hx, hy = hinge(s, True)
    s.stroke(True, [(hx, hy), (hx - 0.9, hy - 0.4), (hx - 0.9, hy - 2.0), (hx + 0.2, hy - 2.8)])
    s.stroke(False, tip(s, False, -5.6, -1.6))
    s.stroke(False, tip(s, False, -5.6, -1.6), True)
    s.stroke(True, arm(s, True, (0, -3.0)), True)

    # 16. Three switches and barriers outside them.
    s = new(0)
    floor_with_pit(s, 4.6, 7.0)
    for x in (-2.0, 0.0, 2.0):
        s.switch(x, FLOOR + 0.3, 0.9)
    s.electric(-3.9, -1.8, 0.5)
    s.electric(3.9, -1.8, 0.5)
    s.prize(5.8, 1.2, kind="box", size=0.5, color=1, kinematic=True)
    pair(s, (-2.0, F), (2.0, F))
    s.stroke(False, tip(s, False, -3.9, -2.0), True)
    s.stroke(True, tip(s, True, 2.0, F), True)

    # 17. A narrow hole on the left, a switch under the crane's right side on a step.
    s = new(1.0)
    floor_with_pit(s, -5.0, -3.4)
    s.wall(2.6, -2.9, 2.0, 1.2)
    s.switch(2.6, -2.3 + 0.3, 1.2)
    s.prize(-4.2, 1.6, color=3, kinematic=True, size=0.35)
    pair(s, (0.0, F), (2.6, -2.5))
    wrong(s)

    # 18. Two pedestals, one switch on each.
    s = new(0)
    floor_with_pit(s, -7.0, -4.6)
    s.wall(-2.2, -2.6, 1.2, 1.8)
    s.wall(2.2, -2.6, 1.2, 1.8)
    s.switch(-2.2, -1.7 + 0.3, 1.0)
    s.switch(2.2, -1.7 + 0.3, 1.0)
    s.prize(-5.8, 1.4, color=0, kinematic=True, size=0.55)
    pair(s, (-2.2, -1.9), (2.2, -1.9))
    s.stroke(False, tip(s, False, -2.2, -1.9), True)
    s.stroke(True, stub(s, True), True)

    # 19. Barriers hang close on both sides; the switches lie between the hinges' reach.
    s = new(0)
    floor_with_pit(s, 4.8, 7.2)
    s.electric(-3.0, -1.6, 0.45)
    s.electric(3.0, -1.6, 0.45)
    s.switch(-1.8, FLOOR + 0.3, 0.9)
    s.switch(1.8, FLOOR + 0.3, 0.9)
    s.prize(6.0, 1.4, kind="box", size=0.55, color=2, kinematic=True)
    pair(s, (-1.8, F), (1.8, F))
    s.stroke(False, tip(s, False, -3.1, -2.0), True)
    s.stroke(True, tip(s, True, 3.1, -2.0), True)

    # 20. Last: far-apart switches, a no-draw band and barriers; the prize sits on a ledge.
    s = new(0)
    s.floor(-9.5, 3.6)
    s.floor(6.6, 9.5)
    s.pit(3.6, 6.6)
    s.wall(7.2, -0.75, 2.2, 0.3, rot=8)
    s.wall(8.4, 0.1, 0.3, 1.6)
    s.nodraw(1.2, 2.6, 0.8, 0.6)
    s.switch(-2.2, FLOOR + 0.3, 1.0)
    s.switch(2.2, FLOOR + 0.3, 1.0)
    s.electric(-4.2, -1.8, 0.5)
    s.prize(7.7, -0.15, color=1, kinematic=True, size=0.4)
    pair(s, (-2.2, F), (2.2, F))
    s.stroke(False, tip(s, False, -4.2, -2.0), True)
    s.stroke(True, tip(s, True, 2.2, F), True)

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
