#!/usr/bin/env python3
"""Writes assets/scenes/Bundles.json, the screen of the asset-bundle example."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ui_scene import (CARD, CARD_EDGE, INK, MIDDLE_LEFT, MIDDLE_RIGHT, MUTED, ORANGE, WHITE, bar, button, camera,
                      canvas, card, image, label, rect, ref, text, write_scene)

CANVAS = "BundlesCanvas"
LOADING = CANVAS + "/Loading"
SHOWCASE = CANVAS + "/Showcase"
BUNDLES = ["common", "stages", "scenes/bonus"]
TRACK = [0.86, 0.8, 0.72, 1]
GREY = [0.72, 0.68, 0.64, 1]


def row(i, name):
    y = -36 - i * 68
    return [label(f"Name{i}", name, 28, INK, [200, 44], [-250, y], bold=True, alignment=MIDDLE_LEFT),
            bar(f"Bar{i}", [220, 14], [-10, y], TRACK, ORANGE, 7),
            label(f"State{i}", "waiting", 20, MUTED, [230, 40], [235, y], alignment=MIDDLE_RIGHT)]


loading = card("Loading", [780, 460], [0, 0],
               [label("Title", "Asset bundles", 44, INK, [700, 60], [0, 180], bold=True, alignment=MIDDLE_LEFT),
                label("Server", "from the bundle server", 20, MUTED, [700, 30], [0, 138], alignment=MIDDLE_LEFT),
                bar("Progress", [700, 30], [0, 84], TRACK, ORANGE, 15),
                label("ProgressText", "0%", 24, INK, [700, 34], [0, 42], alignment=MIDDLE_LEFT)]
               + [c for i, name in enumerate(BUNDLES) for c in row(i, name)])

# After the downloads: a slim bar along the top, clear of what each view shows below it.
showcase = {"name": "Showcase", "components": [
    {"type": "Engine.UI.RectTransform", "fields": {
        "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 58], "anchoredPosition": [0, 0]}},
    image(CARD, 0, outline=CARD_EDGE, width=2)],
    "children": [
        {"name": "Showing", "components": [
            rect([300, 40], [24, 0], anchor=(0, 0.5), pivot=(0, 0.5)), text("", 26, INK, True, MIDDLE_LEFT)]},
        {"name": "Asset", "components": [
            rect([570, 40], [296, 0], anchor=(0, 0.5), pivot=(0, 0.5)), text("", 18, MUTED, False, MIDDLE_LEFT)]}]
    + [dict(button(f"Chip{i}", name, 18, [136, 38], [-24 - (2 - i) * 146, 0], GREY, 1, 19),
            components=[rect([136, 38], [-24 - (2 - i) * 146, 0], anchor=(1, 0.5), pivot=(1, 0.5)),
                        image(GREY, 1, 19, raycast=True), {"type": "Engine.UI.Button", "fields": {}}])
       for i, name in enumerate(BUNDLES)]}

wood = {"name": "Wood", "active": False, "components": [
    rect([300, 300], [0, -20]),
    {"type": "Engine.UI.Image", "fields": {"color": WHITE, "preserveAspect": True, "raycastTarget": False}}]}

demo = {"type": "Examples.BundleDemo", "fields": {
    "worldCamera": ref("Main Camera", "Engine.Camera"),
    "loadingPanel": ref(LOADING),
    "serverText": ref(LOADING + "/Server", "Engine.UI.Text"),
    "progressBar": ref(LOADING + "/Progress/Fill", "Engine.UI.Image"),
    "progressText": ref(LOADING + "/ProgressText", "Engine.UI.Text"),
    "bundleBars": [ref(f"{LOADING}/Bar{i}/Fill", "Engine.UI.Image") for i in range(3)],
    "bundleStates": [ref(f"{LOADING}/State{i}", "Engine.UI.Text") for i in range(3)],
    "showcasePanel": ref(SHOWCASE),
    "showingText": ref(SHOWCASE + "/Showing", "Engine.UI.Text"),
    "assetText": ref(SHOWCASE + "/Asset", "Engine.UI.Text"),
    "chips": [ref(f"{SHOWCASE}/Chip{i}", "Engine.UI.Button") for i in range(3)],
    "woodImage": ref(CANVAS + "/Wood", "Engine.UI.Image")}}

write_scene(__file__, "Bundles", [camera(), canvas(CANVAS, [demo], [wood, loading, showcase], background=False)])
