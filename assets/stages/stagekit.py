"""Building blocks of the authored stages: terrain, the goal hole, prizes, loose bodies, levers,
switches, barriers and no-draw zones, and the strokes of the stored solutions.

Everything is in world units with the stage root at the origin. The crane starts at (x, 5); its
hinges hang 0.45 below it and 0.5 to each side (templates/Crane.json). Each stage template keeps the
collider a gimmick listens to on the gimmick's own object, alone there, so that the gimmick hears
it whether it listens to its own object or to the collider its field names.
"""
import json
import math

FLOOR_COLOR = [0.55, 0.42, 0.32, 1]
WALL_COLOR = [0.45, 0.35, 0.28, 1]
LEDGE_COLOR = [0.62, 0.5, 0.38, 1]
PIT_COLOR = [0.2, 0.17, 0.15, 1]
PRIZE_COLORS = [[0.95, 0.55, 0.2, 1], [0.3, 0.7, 0.45, 1], [0.85, 0.35, 0.6, 1], [0.35, 0.55, 0.9, 1]]
PRIZE_OUTLINE = [0.3, 0.2, 0.1, 1]
LOOSE_COLOR = [0.78, 0.66, 0.42, 1]
LOOSE_OUTLINE = [0.42, 0.32, 0.18, 1]
SWITCH_COLOR = [0.9, 0.25, 0.25, 1]
NODRAW_COLOR = [0.6, 0.6, 0.65, 0.45]
METAL_COLOR = [0.3, 0.3, 0.35, 1]

GOAL_LAYER = 12
NODRAW_LAYER = 11
TOUCHBLOCK_LAYER = 13

FLOOR = -3.5          # top of the usual floor
START_Y = 5.0         # the crane's start height
WIRE_TOP = 3.9        # where a held prize's wire hangs from
HINGE_X, HINGE_Y = 0.5, 0.45
OPEN = 30.0           # degrees each arm turns outward before the descent
CLOSE = 30.0          # and the angle it closes to, inward


BASE_Y = -5.6         # the play area's bottom: floors are drawn down to it, as the machine's front
SHADOW = [0.24, 0.14, 0.08, 0.22]


def darker(color, k=0.55):
    return [round(c * k, 3) for c in color[:3]] + [1]


def shape(kind, size, color, order=0, points=None, outline=None, shading=0.0, shadow=None, bevel=None):
    """A drawn shape; `shading` lights it from above (a lighter top edge and a darker bottom one,
    or a ball's crescent and gloss), `shadow` casts it that far to the lower right."""
    f = {"shape": kind, "size": size, "color": color, "sortingOrder": order}
    if points:
        f["points"] = points
    if outline:
        f["outlineColor"] = outline
        f["outlineWidth"] = 0.04
    if shading:
        f["shading"] = shading
        if bevel is not None:
            f["bevel"] = bevel
    if shadow:
        f["shadowOffset"] = [shadow, -shadow]
        f["shadowColor"] = SHADOW
    return {"type": "Engine.ShapeRenderer", "fields": f}


def picture(path, size, order, tint=None, upright=False):
    """A painted picture (tools/ui-art/paint.py) of `size` world units, tinted by `tint`."""
    f = {"texture": path, "size": size, "sortingOrder": order}
    if tint:
        f["color"] = tint
    if upright:
        f["keepUpright"] = True
    return {"type": "Engine.SpriteRenderer", "fields": f}


def solid(size, color, order=1, shadow=0.09):
    """The look of a solid piece: outlined, lit from above, casting a small shadow."""
    return shape(0, size, color, order, outline=darker(color), shading=0.7, shadow=shadow, bevel=0.08)


def static_box(name, x, y, w, h, rot=0.0, color=None, friction=0.6, order=1, look=None):
    return {"name": name, "position": [r3(x), r3(y), 0], "rotation": r3(rot),
            "components": [{"type": "Engine.BoxCollider", "fields": {"size": [r3(w), r3(h), 1], "friction": friction}},
                           look or solid([r3(w), r3(h)], color or FLOOR_COLOR, order)]}


def r3(v):
    return round(v, 3)


class Stage:
    """One stage: its objects, the crane's placement and the stored strokes."""

    def __init__(self, title, crane_x, descent=5.55, start_y=START_Y):
        self.title = title
        self.crane_x = crane_x
        self.start_y = start_y
        self.descent = descent
        self.objects = []
        self.solution = []
        self.wrong = []
        self.prize_kinematic = False
        self.kinds = set()
        self.n = 0
        self.keep_out = []  # (kind, x, y, half w, half h, rotation): where a right stroke may not be drawn

    # -- naming -------------------------------------------------------------------------------
    def name(self, base):
        self.n += 1
        return f"{base}{self.n}"

    # -- terrain ------------------------------------------------------------------------------
    def floor(self, x0, x1, top=FLOOR, thickness=1.0):
        # Drawn down to the play area's bottom (the collider keeps its thickness): the machine's
        # front, standing on the ground under it.
        drawn = max(thickness, top - BASE_Y)
        look = solid([r3(x1 - x0), r3(drawn)], FLOOR_COLOR, 1, shadow=None)
        look["fields"]["offset"] = [0, r3(-(drawn - thickness) / 2)]
        self.objects.append(static_box(self.name("Floor"), (x0 + x1) / 2, top - thickness / 2, x1 - x0, thickness,
                                       look=look))

    def block(self, x, y, w, h, rot=0.0, color=None, friction=0.6):
        """A static box of w x h centred at (x, y): walls, pedestals, ledges."""
        self.kinds.add("wall")
        self.objects.append(static_box(self.name("Wall"), x, y, w, h, rot, color or WALL_COLOR, friction))

    def ledge(self, x0, x1, top, thickness=0.4):
        """A shelf whose top runs from x0 to x1 at height top."""
        self.kinds.add("wall")
        self.objects.append(static_box(self.name("Ledge"), (x0 + x1) / 2, top - thickness / 2, x1 - x0, thickness,
                                       0, LEDGE_COLOR))

    def pedestal(self, x, top, w, bottom=FLOOR):
        self.kinds.add("wall")
        self.objects.append(static_box(self.name("Pedestal"), x, (top + bottom) / 2, w, top - bottom, 0, WALL_COLOR))

    def ramp(self, x0, y0, x1, y1, thickness=0.3, friction=0.6):
        """A slope whose top surface runs from (x0, y0) to (x1, y1)."""
        self.kinds.add("slope")
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        ang = math.degrees(math.atan2(dy, dx))
        nx, ny = -dy / length, dx / length  # the normal on the top side
        cx = (x0 + x1) / 2 - nx * thickness / 2
        cy = (y0 + y1) / 2 - ny * thickness / 2
        self.objects.append(static_box(self.name("Ramp"), cx, cy, length, thickness, ang, LEDGE_COLOR, friction))

    def cup(self, x0, x1, bottom, height, wall=0.25):
        """An open box: a floor from x0 to x1 at height bottom and two walls of the given height."""
        self.kinds.add("cup")
        self.objects.append(static_box(self.name("CupBase"), (x0 + x1) / 2, bottom - 0.15, x1 - x0 + 2 * wall, 0.3, 0,
                                       WALL_COLOR))
        for x in (x0 - wall / 2, x1 + wall / 2):
            self.objects.append(static_box(self.name("CupWall"), x, bottom + height / 2 - 0.15, wall, height + 0.3, 0,
                                           WALL_COLOR))

    def pit(self, x0, x1, top=FLOOR, depth=1.6):
        """The goal hole between two floor ends: a bottom, and the goal trigger filling it."""
        w = x1 - x0
        bottom = top - depth
        self.objects.append(static_box(self.name("PitBottom"), (x0 + x1) / 2, bottom - 0.25, w + 0.2, 0.5, 0, PIT_COLOR,
                                       look=shape(0, [r3(w + 0.2), 0.5], PIT_COLOR, 1)))
        # The hole's inside: dark, lit at its mouth.
        self.objects.append({"name": "Hole", "layer": GOAL_LAYER, "position": [r3((x0 + x1) / 2), r3((top + bottom) / 2 - 0.2), 0],
                             "components": [
                                 {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [r3(w - 0.1), r3(depth - 0.6), 1]}},
                                 {"type": "Plume.Hole", "fields": {"goalCollider": {"ref": "ROOT/Hole", "component": "Engine.BoxCollider"}}},
                                 shape(0, [r3(w), r3(depth)], PIT_COLOR, 0, shading=0.35, bevel=0.3)]})

    def floor_with_pit(self, x0, x1, left=-9.7, right=9.7, top=FLOOR, depth=1.6, stop=None, stop_height=1.6):
        """Floor on both sides of the goal hole; `stop` ("left" or "right") puts a wall on that
        edge of the hole, so that a prize pushed toward it drops in rather than flying over."""
        self.floor(left, x0, top)
        self.floor(x1, right, top)
        self.pit(x0, x1, top, depth)
        if stop:
            x = x1 + 0.15 if stop == "right" else x0 - 0.15
            self.block(x, top + stop_height / 2, 0.3, stop_height)

    # -- bodies -------------------------------------------------------------------------------
    def prize(self, x, y, kind="ball", size=0.5, color=0, kinematic=False, mass=1.0, height=None, friction=0.5):
        """The prize: a ball of radius size, or a box of half width size (and half height
        `height`, when taller)."""
        self.prize_kinematic = kinematic
        hh = height if height is not None else size
        tint = PRIZE_COLORS[color % 4]
        if kind == "ball":
            col = {"type": "Engine.CircleCollider", "fields": {"radius": size, "friction": friction}}
            # A toy ball in the prize's colour that shows its turning, under a finish that keeps
            # its light where the light is.
            vis = picture("art/ball.png", [r3(size * 2), r3(size * 2)], 3, tint)
            finish = {"name": "Shine", "components": [
                picture("art/ball-shine.png", [r3(size * 2), r3(size * 2)], 3, upright=True)]}
        else:
            col = {"type": "Engine.BoxCollider", "fields": {"size": [r3(size * 2), r3(hh * 2), 1], "friction": friction}}
            vis = picture("art/gift.png", [r3(size * 2), r3(hh * 2)], 3, tint)
            finish = {"name": "Ribbon", "components": [picture("art/gift-ribbon.png", [r3(size * 2), r3(hh * 2)], 3)]}
        if kinematic:
            # A clamp on its wire shows that the prize is held until the switches let go.
            self.objects.append({"name": "Clamp", "position": [r3(x), r3(y + hh + 0.12), 0.1], "components": [
                shape(0, [r3(size * 1.2), 0.18], METAL_COLOR, 2, outline=darker(METAL_COLOR), shading=0.8, bevel=0.05)]})
            # The wire hangs from a bracket kept below the interface's corners.
            top = WIRE_TOP
            self.objects.append({"name": "Wire", "position": [r3(x), r3((y + hh + top) / 2), 0.2], "components": [
                shape(0, [0.06, r3(top - y - hh)], METAL_COLOR, 1)]})
            self.objects.append({"name": "Bracket", "position": [r3(x), r3(top), 0.2], "components": [
                shape(0, [0.6, 0.16], METAL_COLOR, 2, outline=darker(METAL_COLOR), shading=0.8, bevel=0.05, shadow=0.06)]})
        self.objects.append({"name": "Prize", "position": [r3(x), r3(y), 0], "children": [finish], "components": [
            # Balls slow down on their own, so that one pushed along a floor comes to rest.
            {"type": "Engine.Rigidbody", "fields": {"isKinematic": kinematic, "mass": mass,
                                                    "angularDrag": 1.5 if kind == "ball" else 0.3}},
            col, vis,
            {"type": "Plume.Prize", "fields": {"PrizeRigidBody": {"ref": "ROOT/Prize", "component": "Engine.Rigidbody"}}}]})

    def loose(self, x, y, w, h, mass=1.0, rot=0.0, friction=0.6, name="Block"):
        """A loose block the arms can push or lift; it never clears the stage by itself unless it
        falls into the goal."""
        self.kinds.add("loose")
        nm = self.name(name)
        comps = [{"type": "Engine.Rigidbody", "fields": {"mass": mass, "angularDrag": 0.3}},
                 {"type": "Engine.BoxCollider", "fields": {"size": [r3(w), r3(h), 1], "friction": friction}},
                 shape(0, [r3(w), r3(h)], LOOSE_COLOR, 2, outline=LOOSE_OUTLINE, shading=0.7, shadow=0.08,
                       bevel=0.07)]
        if name == "Gate":
            # Heard when the arms lift it and when it drops back.
            comps.append({"type": "Plume.Game.BodySound"})
        self.objects.append({"name": nm, "position": [r3(x), r3(y), 0], "rotation": r3(rot), "components": comps})
        return nm

    def lever(self, x, y, length, pivot=0.0, thickness=0.25, mass=1.0, lo=-25.0, hi=25.0, lips=()):
        """A plank turning on a pin at (x + pivot, y), its centre at (x, y), tilting between lo and
        hi degrees. `lips` are x offsets of small upright stops fixed on the plank."""
        self.kinds.add("lever")
        nm = self.name("Lever")
        children = [{"name": f"Lip{i}", "position": [r3(lx), r3(thickness / 2 + 0.15), 0], "components": [
            {"type": "Engine.BoxCollider", "fields": {"size": [0.15, 0.3, 1], "friction": 0.7}},
            shape(0, [0.15, 0.3], LOOSE_COLOR, 2, outline=LOOSE_OUTLINE, shading=0.7, bevel=0.05)]} for i, lx in enumerate(lips)]
        self.objects.append({"name": nm, "position": [r3(x), r3(y), 0], "children": children, "components": [
            {"type": "Engine.Rigidbody", "fields": {"mass": mass, "angularDrag": 0.5}},
            {"type": "Engine.BoxCollider", "fields": {"size": [r3(length), r3(thickness), 1], "friction": 0.7}},
            {"type": "Engine.HingeJoint", "fields": {"anchor": [r3(pivot), 0, 0], "axis": [0, 0, 1],
                                                     "useLimits": True, "limits": {"min": lo, "max": hi}}},
            shape(0, [r3(length), r3(thickness)], LOOSE_COLOR, 2, outline=LOOSE_OUTLINE, shading=0.7, shadow=0.08,
                  bevel=0.06)]})
        # The pin's post, drawn only: the joint holds the plank.
        px, py = x + pivot, y - thickness / 2
        self.objects.append({"name": self.name("Pin"), "position": [r3(px), r3(py), 0.1], "components": [
            shape(2, [1, 1], METAL_COLOR, 1, points=[[0, 0], [0.35, -0.6], [-0.35, -0.6]], outline=darker(METAL_COLOR),
                  shadow=0.06)]})
        self.objects.append({"name": self.name("PinHead"), "position": [r3(px), r3(y), -0.1], "components": [
            shape(1, [0.16, 0.16], METAL_COLOR, 4, shading=1.0)]})

    # -- gimmicks -----------------------------------------------------------------------------
    def switch(self, x, y, w=1.0, h=0.6):
        """A switch whose press volume's bottom is at y (so y is the surface it lies on)."""
        self.kinds.add("switch")
        nm = self.name("Switch")
        cy = y + h / 2
        self.objects.append({"name": nm, "position": [r3(x), r3(cy), 0], "components": [
            {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [r3(w), r3(h), 1]}},
            shape(0, [r3(w), r3(h * 0.6)], SWITCH_COLOR, 2, outline=[0.4, 0.1, 0.1, 1], shading=0.8, shadow=0.06, bevel=0.07),
            {"type": "Engine.Animator", "fields": {
                "states": [{"name": "Idle"}, {"name": "Pushed", "hasPose": True, "positionOffset": [0, r3(-h * 0.25), 0],
                                                "scale": [1, 0.5, 1], "duration": 0.1}],
                "transitions": [{"from": "Idle", "to": "Pushed", "parameter": "Is_Push", "value": True}],
                "defaultState": "Idle"}},
            {"type": "Plume.Game.SwitchObject", "fields": {
                "switchAnimator": {"ref": f"ROOT/{nm}", "component": "Engine.Animator"},
                "switchCollider": {"ref": f"ROOT/{nm}", "component": "Engine.BoxCollider"}}}]})

    def electric(self, x, y, scale=1.0, rot=0.0, guard=None):
        """A barrier centred at (x, y): two emitters 6 x scale apart with the field between them
        (upright; rot 90 lies it down)."""
        self.kinds.add("electric")
        nm = self.name("Electric")
        half = 3.0 * scale
        block = 6.0 * scale + 1.5
        field_h = block - 2.5
        if guard is not None:
            block = guard
        spark = {"type": "Engine.ParticleSystem", "fields": {
            "startLifetime": r3(0.125 * scale), "startSpeed": 3, "startSize": 0.12, "rateOverTime": 30,
            "color": [1, 0.95, 0.4, 1], "endColor": [0.4, 0.8, 1, 0], "sortingOrder": 6}}
        self.keep_out.append(("barrier", x, y, 0.15, field_h / 2, rot))
        self.objects.append({"name": nm, "position": [r3(x), r3(y), 0], "rotation": r3(rot), "components": [
            {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [0.3, r3(field_h), 1]}},
            shape(0, [0.12, r3(field_h)], [1, 0.9, 0.3, 0.85], 2),
            {"type": "Plume.ElectricGimmick", "fields": {
                "electricCollider": {"ref": f"ROOT/{nm}", "component": "Engine.BoxCollider"},
                "topBox": {"ref": f"ROOT/{nm}/Top"},
                "bottomBox": {"ref": f"ROOT/{nm}/Bottom"},
                "topElectricEffect": {"ref": f"ROOT/{nm}/Top", "component": "Engine.ParticleSystem"},
                "bottomElectricEffect": {"ref": f"ROOT/{nm}/Bottom", "component": "Engine.ParticleSystem"},
                "touchBlockCollider": {"ref": f"ROOT/{nm}/TouchBlock", "component": "Engine.BoxCollider"}}}],
            "children": [
                # The field's glow, drawn only.
                {"name": "Glow", "components": [shape(0, [0.42, r3(field_h)], [1, 0.93, 0.45, 0.28], 1)]},
                {"name": "Top", "position": [0, r3(half), 0], "components": [
                    shape(0, [0.6, 0.5], METAL_COLOR, 3, outline=darker(METAL_COLOR), shading=0.8, shadow=0.07), spark]},
                {"name": "Bottom", "position": [0, r3(-half), 0], "components": [
                    shape(0, [0.6, 0.5], METAL_COLOR, 3, outline=darker(METAL_COLOR), shading=0.8, shadow=0.07), spark]},
                {"name": "TouchBlock", "layer": TOUCHBLOCK_LAYER, "components": [
                    {"type": "Engine.BoxCollider", "fields": {"size": [0.3, r3(block), 1]}}]}]})

    def rail(self, x0, x1, top=FLOOR):
        """A live rail lying on the surface at height top from x0 to x1: an arm that comes down on
        it fails the attempt. Its guard, no longer than the rail, keeps bodies out of the field."""
        self.electric((x0 + x1) / 2, top + 0.25, (x1 - x0 + 1.0) / 6.0, rot=90, guard=x1 - x0)

    def nodraw(self, x, y, w, h):
        self.kinds.add("nodraw")
        self.keep_out.append(("no-draw zone", x, y, w / 2, h / 2, 0.0))
        self.objects.append({"name": self.name("NoDraw"), "layer": NODRAW_LAYER, "position": [r3(x), r3(y), 0], "components": [
            {"type": "Engine.BoxCollider", "fields": {"isTrigger": True, "size": [r3(w), r3(h), 1]}},
            shape(0, [r3(w), r3(h)], NODRAW_COLOR, 1, outline=[0.4, 0.4, 0.45, 1])]})

    # -- strokes ------------------------------------------------------------------------------
    def hinge(self, right):
        return (self.crane_x + (HINGE_X if right else -HINGE_X), self.start_y - HINGE_Y)

    def arm(self, right, *offsets, wrong=False):
        """A stroke from the hinge through points given relative to it, as drawn."""
        hx, hy = self.hinge(right)
        pts = [[r3(hx), r3(hy)]] + [[r3(hx + dx), r3(hy + dy)] for dx, dy in offsets]
        if not wrong:
            self.check_drawable(pts)
        (self.wrong if wrong else self.solution).append({"isRight": right, "points": pts})

    def check_drawable(self, pts):
        """A right stroke must be drawable as stored: the finger clear of no-draw zones, the arm
        (0.16 thick each side) clear of barrier fields."""
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            steps = max(1, int(math.hypot(bx - ax, by - ay) / 0.05))
            for i in range(steps + 1):
                px, py = ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps
                for kind, x, y, hw, hh, rot in self.keep_out:
                    margin = 0.1 if kind == "no-draw zone" else 0.28
                    c, s = math.cos(math.radians(-rot)), math.sin(math.radians(-rot))
                    lx, ly = (px - x) * c - (py - y) * s, (px - x) * s + (py - y) * c
                    if abs(lx) < hw + margin and abs(ly) < hh + margin:
                        raise ValueError(f"'{self.title}': a stored stroke crosses a {kind} at ({px:.2f}, {py:.2f})")

    def arm_to(self, right, *targets, wrong=False, at_top=False):
        """A stroke through world points where the arm should be once it has opened and the crane
        is fully down (descent not blocked), or still at its start height with `at_top`; they are
        turned back to where they must be drawn."""
        hx, hy = self.hinge(right)
        ang = math.radians(OPEN if not right else -OPEN)
        c, s = math.cos(ang), math.sin(ang)
        offsets = []
        for tx, ty in targets:
            dx, dy = tx - hx, ty - (hy if at_top else hy - self.descent)
            offsets.append((dx * c - dy * s, dx * s + dy * c))
        self.arm(right, *offsets, wrong=wrong)

    def stub(self, right, wrong=True):
        """A short stroke that reaches nothing."""
        self.arm(right, (0.7 if right else -0.7, -0.3), wrong=wrong)

    def top_width(self, right, ylo=1.0, yhi=4.4):
        """How far out of the crane's middle, on that side, the stored arms reach between heights
        ylo and yhi anywhere in the sequence: turned from open to closed, the crane anywhere
        from its start down to its full descent (an arm crossed over counts on the side it
        reaches)."""
        best = 0.0
        for st in self.solution:
            hx, hy = st["points"][0]
            sign = 1 if st["isRight"] else -1
            for a in range(13):
                ang = math.radians(sign * (OPEN - (OPEN + CLOSE) * a / 12))
                c, sn = math.cos(ang), math.sin(ang)
                for (ax, ay), (bx, by) in zip(st["points"], st["points"][1:]):
                    for k in range(21):
                        px, py = ax + (bx - ax) * k / 20 - hx, ay + (by - ay) * k / 20 - hy
                        x, y = hx + px * c - py * sn - self.crane_x, hy + px * sn + py * c
                        # Any height from the start down to the full descent.
                        if y - self.descent <= yhi and y >= ylo and (x > 0) == right:
                            best = max(best, abs(x))
        return best

    def bounds(self):
        """Rough boxes (x0, y0, x1, y1) of the stage's objects, for finding free room."""
        out = []
        for o in self.objects:
            x, y = o["position"][0], o["position"][1]
            w = h = 0.2
            for comp in o.get("components", []):
                f = comp.get("fields", {})
                if comp["type"] == "Engine.BoxCollider":
                    w, h = f["size"][0], f["size"][1]
                elif comp["type"] == "Engine.CircleCollider":
                    w = h = 2 * f["radius"]
                elif comp["type"] == "Engine.ShapeRenderer" and w == 0.2:
                    w, h = f["size"][0], f["size"][1]
            if abs(o.get("rotation", 0)) > 1:
                w = h = max(w, h)
            out.append((o["name"], x - w / 2, y - h / 2, x + w / 2, y + h / 2))
        return out

    def guard_wires(self, y=2.5, scale=0.63, gap=0.5, least=1.6):
        """Live wires hanging on each side of the crane just beyond where this stage's own arms
        open, where nothing else stands: arms drawn for other ideas, opening wider, touch them."""
        half = (6.0 * scale + 1.5) / 2
        field = (6.0 * scale - 1.0) / 2
        for right in (False, True):
            reach = self.top_width(right, y - field - 0.3, y + field + 0.3)
            x = self.crane_x + (1 if right else -1) * max(least, reach + gap)
            free = all(not (x0 - 0.45 < x < x1 + 0.45 and y0 < y + half and y1 > y - half)
                       for name, x0, y0, x1, y1 in self.bounds() if not name.startswith(("Floor", "Side")))
            if free and abs(x) < 8.5:
                self.electric(x, y, scale)

    def mirror(self):
        """The stage seen in a mirror: every body, gimmick and stroke on the other side (so that
        stages alike in idea do not share one side and one way of drawing)."""
        def flip(obj):
            if "position" in obj:
                obj["position"][0] = r3(-obj["position"][0])
            if "rotation" in obj:
                obj["rotation"] = r3(-obj["rotation"])
            for comp in obj.get("components", []):
                f = comp.get("fields", {})
                if comp["type"] == "Engine.ShapeRenderer" and "points" in f:
                    f["points"] = [[r3(-x), y] for x, y in f["points"]]
                if comp["type"] == "Engine.HingeJoint":
                    f["anchor"][0] = r3(-f["anchor"][0])
                    lim = f["limits"]
                    lim["min"], lim["max"] = -lim["max"], -lim["min"]
            for child in obj.get("children", []):
                flip(child)
        for o in self.objects:
            flip(o)
        self.crane_x = -self.crane_x
        for st in self.solution + self.wrong:
            st["isRight"] = not st["isRight"]
            st["points"] = [[r3(-x), y] for x, y in st["points"]]
        self.keep_out = [(k, -x, y, hw, hh, -rot) for k, x, y, hw, hh, rot in self.keep_out]
        return self

    # -- output -------------------------------------------------------------------------------
    def build(self, sid):
        root = f"Stage{sid:02d}"
        # Side walls at the edges of the play area keep every body in sight; they stop below the
        # level label and the retry button.
        for side in (-1, 1):
            self.objects.append(static_box(f"Side{'L' if side < 0 else 'R'}", side * 9.85, -3.05, 0.3, 5.1, 0, WALL_COLOR))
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
