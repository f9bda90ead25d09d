#!/usr/bin/env python3
"""Writes the debug menu's panel template, assets/resources/DebugMenu.json: a panel on the right of
the screen (inside the safe area) with a title, a reset and a close button and a scroll view whose
content stacks the rows; under Templates, one inactive template per kind of row.

Drawn shapes and text only. Run from anywhere: python3 tools/ui-art/debug_menu_layout.py
"""
import json
import os

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
ROOT = "DebugMenu"
T = ROOT + "/Templates"

INK = [0.13, 0.12, 0.16, 0.97]
ROW = [0.20, 0.19, 0.25, 1]
HEADER = [0.33, 0.27, 0.45, 1]
FIELD = [0.09, 0.09, 0.11, 1]
TRACK = [0.36, 0.34, 0.42, 1]
ORANGE = [0.95, 0.55, 0.24, 1]
WHITE = [1, 1, 1, 1]
SOFT = [0.86, 0.84, 0.92, 1]

# Text alignment values of Engine.UI.Text.
MIDDLE_LEFT, MIDDLE_CENTER = 3, 4


def rect(amin, amax=None, pivot=(0.5, 0.5), size=(0, 0), pos=(0, 0)):
    return {"type": "Engine.UI.RectTransform", "fields": {
        "anchorMin": list(amin), "anchorMax": list(amax or amin), "pivot": list(pivot),
        "sizeDelta": list(size), "anchoredPosition": list(pos)}}


FILL = rect((0, 0), (1, 1))


def node(name, components, children=(), active=True):
    o = {"name": name, "components": components}
    if not active:
        o["active"] = False
    if children:
        o["children"] = list(children)
    return o


def image(color, shape=1, radius=0, raycast=True, outline=None):
    f = {"color": color, "shape": shape, "cornerRadius": radius, "raycastTarget": raycast}
    if outline:
        f["outlineColor"], f["outlineWidth"] = outline
    return {"type": "Engine.UI.Image", "fields": f}


def label(text, size, color=WHITE, align=MIDDLE_LEFT):
    return {"type": "Engine.UI.Text", "fields": {"text": text, "fontSize": size, "color": color,
                                                 "alignment": align, "wrap": False, "raycastTarget": False}}


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def button(name, text, color, size, pos, font=24):
    return node(name, [rect((1, 1), None, (1, 1), size, pos), image(color, 1, 10),
                       {"type": "Engine.UI.Button", "fields": {}}],
                [node("Label", [FILL, label(text, font, WHITE, MIDDLE_CENTER)])])


def row_label(width):
    # The row's name on its left; the menu writes it with two spaces in front.
    return node("Label", [rect((0, 0), (0, 1), (0, 0.5), (width, 0), (0, 0)), label("", 20, SOFT)])


def number_row(name, kind):
    path = f"{T}/{name}"
    return node(name, [rect((0, 1), (1, 1), (0.5, 1), (0, 60)), image(ROW, 1, 8, False),
                       {"type": kind, "fields": {
                           "label": ref(path + "/Label", "Engine.UI.Text"),
                           "slider": ref(path + "/Slider", "Engine.UI.Slider"),
                           "inputField": ref(path + "/Input", "Engine.UI.InputField")}}],
                [row_label(234),
                 node("Slider", [rect((0, 0.5), None, (0, 0.5), (176, 14), (240, 0)), image(TRACK, 1, 7),
                                 {"type": "Engine.UI.Slider", "fields": {
                                     "fillRect": ref(path + "/Slider/Fill", "Engine.UI.RectTransform"),
                                     "handleRect": ref(path + "/Slider/Handle", "Engine.UI.RectTransform")}}],
                      [node("Fill", [rect((0, 0), (0, 1)), image(ORANGE, 1, 7, False)]),
                       node("Handle", [rect((0, 0.5), None, (0.5, 0.5), (30, 30)),
                                       image(WHITE, 2, 0, False, ([0.95, 0.55, 0.24, 1], 4))])]),
                 node("Input", [rect((1, 0.5), None, (1, 0.5), (110, 42), (-8, 0)),
                                image(FIELD, 1, 6, True, ([0.45, 0.42, 0.52, 1], 2)),
                                {"type": "Engine.UI.InputField", "fields": {
                                    "textComponent": ref(path + "/Input/Text", "Engine.UI.Text"),
                                    "characterLimit": 16}}],
                      [node("Text", [rect((0, 0), (1, 1), (0.5, 0.5), (-12, 0)), label("", 22, WHITE, MIDDLE_CENTER)])])],
                active=False)


header = node("Header", [rect((0, 1), (1, 1), (0.5, 1), (0, 50)), image(HEADER, 1, 8),
                         {"type": "Engine.UI.Button", "fields": {}},
                         {"type": "Zelk.DebugMenuHeader", "fields": {
                             "label": ref(T + "/Header/Label", "Engine.UI.Text"),
                             "button": ref(T + "/Header", "Engine.UI.Button")}}],
              [node("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (-28, 0), (0, 0)), label("", 26)])], active=False)

button_row = node("ButtonRow", [rect((0, 1), (1, 1), (0.5, 1), (0, 52)), image(ROW, 1, 8),
                                {"type": "Engine.UI.Button", "fields": {}},
                                {"type": "Zelk.DebugMenuButtonContent", "fields": {
                                    "label": ref(T + "/ButtonRow/Label", "Engine.UI.Text"),
                                    "button": ref(T + "/ButtonRow", "Engine.UI.Button")}}],
                  [row_label(420),
                   node("Go", [rect((1, 0.5), None, (1, 0.5), (118, 38), (-8, 0)), image(ORANGE, 1, 8, False)],
                        [node("Label", [FILL, label("RUN", 20, WHITE, MIDDLE_CENTER)])])], active=False)

bool_row = node("BoolRow", [rect((0, 1), (1, 1), (0.5, 1), (0, 52)), image(ROW, 1, 8, False),
                            {"type": "Zelk.DebugMenuBoolContent", "fields": {
                                "label": ref(T + "/BoolRow/Label", "Engine.UI.Text"),
                                "toggle": ref(T + "/BoolRow/Toggle", "Engine.UI.Toggle")}}],
                [row_label(420),
                 node("Toggle", [rect((1, 0.5), None, (1, 0.5), (40, 40), (-47, 0)),
                                 image(FIELD, 1, 8, True, ([0.95, 0.55, 0.24, 1], 3)),
                                 {"type": "Engine.UI.Toggle", "fields": {
                                     "graphic": ref(T + "/BoolRow/Toggle/Check", "Engine.UI.Image")}}],
                      [node("Check", [rect((0, 0), (1, 1), (0.5, 0.5), (-16, -16)), image(ORANGE, 1, 4, False)])])],
                active=False)

# Right of the screen, above the banner strip (160 of a 1334-high design, both canvases matching the
# height: 90 units here) with a margin.
BANNER = 90
panel = node("Panel", [rect((1, 0), (1, 1), (1, 0.5), (600, -(16 + BANNER + 12)), (-16, (BANNER + 12 - 16) / 2)),
                       image(INK, 1, 18)],
             [node("Title", [rect((0, 1), None, (0, 1), (300, 56), (22, -12)), label("DEBUG MENU", 28)]),
              button("ResetButton", "RESET", ORANGE, (130, 48), (-84, -16)),
              button("CloseButton", "\u00d7", [0.42, 0.4, 0.48, 1], (56, 48), (-16, -16), 34),
              node("Scroll", [rect((0, 0), (1, 1), (0.5, 0), (-32, -96), (0, 16)), image([1, 1, 1, 0.04], 1, 10),
                              {"type": "Engine.UI.ScrollRect", "fields": {
                                  "content": ref(ROOT + "/Safe/Panel/Scroll/Content", "Engine.UI.RectTransform"),
                                  "vertical": True, "horizontal": False}},
                              {"type": "Engine.UI.RectMask2D"}],
                   [node("Content", [rect((0, 1), (1, 1), (0.5, 1), (0, 0)),
                                     {"type": "Engine.UI.VerticalLayoutGroup", "fields": {
                                         "paddingLeft": 8, "paddingRight": 8, "paddingTop": 8, "paddingBottom": 8,
                                         "spacing": 6}},
                                     {"type": "Engine.UI.ContentSizeFitter", "fields": {"verticalFit": 1}}])])])

menu = {"object": node(ROOT, [
    {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 200}},
    {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1334, 750],
                                                  "matchWidthOrHeight": 1}},
    {"type": "Plume.DebugMenu", "fields": {
        "isContentExpand": True,
        "headerTemplate": ref(T + "/Header", "Zelk.DebugMenuHeader"),
        "buttonContentTemplate": ref(T + "/ButtonRow", "Zelk.DebugMenuButtonContent"),
        "intContentTemplate": ref(T + "/IntRow", "Zelk.DebugMenuIntContent"),
        "floatContentTemplate": ref(T + "/FloatRow", "Zelk.DebugMenuFloatContent"),
        "boolContentTemplate": ref(T + "/BoolRow", "Zelk.DebugMenuBoolContent"),
        "scrollRect": ref(ROOT + "/Safe/Panel/Scroll", "Engine.UI.ScrollRect"),
        "closeButton": ref(ROOT + "/Safe/Panel/CloseButton", "Engine.UI.Button"),
        "resetButton": ref(ROOT + "/Safe/Panel/ResetButton", "Engine.UI.Button")}}],
    [node("Safe", [FILL, {"type": "Sdk.SafeAreaCanvas"}], [panel]),
     node("Templates", [FILL], [header, button_row, number_row("IntRow", "Zelk.DebugMenuIntContent"),
                                number_row("FloatRow", "Zelk.DebugMenuFloatContent"), bool_row])],
    active=False)}

with open(os.path.join(ASSETS, "resources", "DebugMenu.json"), "w") as f:
    json.dump(menu, f, indent=1, ensure_ascii=False)
    f.write("\n")
