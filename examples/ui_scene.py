"""Helpers for the example scenes' interface objects (engine scene JSON), used by each example's
make_scene.py."""
import json
import os

INK = [0.29, 0.21, 0.17, 1]
MUTED = [0.48, 0.42, 0.38, 1]
ORANGE = [0.95, 0.55, 0.24, 1]
WHITE = [1, 1, 1, 1]
CREAM = [0.96, 0.93, 0.87, 1]
CARD = [1, 0.99, 0.97, 1]
CARD_EDGE = [0.88, 0.82, 0.74, 1]

# Text alignments of Engine.UI.Text.
UPPER_LEFT, MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT = 0, 3, 4, 5


def rect(size, pos, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"type": "Engine.UI.RectTransform", "fields": {
        "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
        "sizeDelta": list(size), "anchoredPosition": list(pos)}}


def stretch():
    return {"type": "Engine.UI.RectTransform", "fields": {
        "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0], "anchoredPosition": [0, 0]}}


def image(color, shape=0, radius=0, raycast=False, outline=None, width=0, fill=None):
    fields = {"color": color, "shape": shape, "cornerRadius": radius, "raycastTarget": raycast}
    if outline:
        fields.update({"outlineColor": outline, "outlineWidth": width})
    if fill is not None:
        fields.update({"type": 3, "fillMethod": 0, "fillAmount": fill})
    return {"type": "Engine.UI.Image", "fields": fields}


def text(value, size, color, bold=False, alignment=MIDDLE_CENTER, wrap=False):
    return {"type": "Engine.UI.Text", "fields": {
        "text": value, "fontSize": size, "color": color, "alignment": alignment, "wrap": wrap,
        "fontStyle": 1 if bold else 0, "raycastTarget": False}}


def label(name, value, size, color, box, pos, bold=False, alignment=MIDDLE_CENTER, wrap=False):
    return {"name": name, "components": [rect(box, pos), text(value, size, color, bold, alignment, wrap)]}


def button(name, caption, caption_size, box, pos, color, shape, radius=0):
    return {"name": name, "components": [
        rect(box, pos), image(color, shape, radius, raycast=True), {"type": "Engine.UI.Button", "fields": {}}],
        "children": [{"name": "Label", "components": [stretch(), text(caption, caption_size, WHITE, bold=True)]}]}


def card(name, box, pos, children, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"name": name, "components": [rect(box, pos, anchor, pivot), image(CARD, 1, 36, outline=CARD_EDGE, width=3)],
            "children": children}


def bar(name, box, pos, back, fill, radius):
    """A horizontal progress bar: a back and a filled front of the same size (its Image: NAME/Fill)."""
    return {"name": name, "components": [rect(box, pos), image(back, 1, radius)],
            "children": [{"name": "Fill", "components": [stretch(), image(fill, 1, radius, fill=0)]}]}


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def camera():
    return {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
        {"type": "Engine.Camera", "fields": {"orthographicSize": 5, "backgroundColor": CREAM}}]}


def canvas(name, components, children, background=True):
    """A screen-space canvas for the desktop reference size, with a cream background first (leave
    it out when the world behind must show)."""
    back = [{"name": "Background", "components": [stretch(), image(CREAM)]}] if background else []
    return {"name": name, "components": [
        {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 0}},
        {"type": "Engine.UI.CanvasScaler", "fields": {
            "uiScaleMode": 1, "referenceResolution": [1334, 750], "matchWidthOrHeight": 1}}] + components,
        "children": back + children}


def write_scene(script, name, objects):
    """Writes assets/scenes/NAME.json beside the calling script."""
    here = os.path.dirname(os.path.abspath(script))
    with open(os.path.join(here, "assets", "scenes", name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"objects": objects}, f, ensure_ascii=False, indent=1)
        f.write("\n")
