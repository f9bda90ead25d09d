#!/usr/bin/env python3
"""Writes assets/scenes/Loaders.json, the screen of the resource-loader example."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ui_scene import (INK, MIDDLE_LEFT, MUTED, ORANGE, WHITE, camera, canvas, card, image, label, rect, ref, text,
                      write_scene)

CANVAS = "LoadersCanvas"
SOURCES = [("Bundle", "a loaded bundle", "bundle:images/wood", "ResourceLoaderFromAssetBundle"),
           ("StreamingAssets", "the streaming-assets folder", "streaming:images/wood", "CreateFromAssetLoader(\"common\")"),
           ("Resources", "the built-in resources", "resources:images/wood", "ResourcesDirLoader")]
PHOTO_BACK = [0.93, 0.89, 0.83, 1]


def source_card(i, key, title, name, leaf):
    x = (i - 1) * 380
    return card(key, [340, 430], [x, -30], [
        label("Title", title, 24, INK, [310, 36], [0, 180], bold=True),
        label("Name", name, 18, ORANGE, [310, 26], [0, 148], bold=True),
        label("Leaf", leaf, 16, MUTED, [310, 24], [0, 122]),
        {"name": "Frame", "components": [rect([204, 204], [0, -4]), image(PHOTO_BACK, 1, 16)]},
        {"name": "Picture", "components": [
            rect([184, 184], [0, -4]),
            {"type": "Engine.UI.Image", "fields": {"color": WHITE, "preserveAspect": True, "raycastTarget": False}}]},
        label("Handles", "", 24, INK, [300, 36], [0, -136], bold=True),
        label("State", "", 17, MUTED, [310, 52], [0, -178], wrap=True)])


header = [label("Title", "Resource loaders", 40, INK, [1200, 56], [0, 320], bold=True, alignment=MIDDLE_LEFT),
          label("Composition", "", 18, MUTED, [1200, 30], [0, 280], alignment=MIDDLE_LEFT),
          {"name": "Step", "components": [rect([1200, 40], [0, -300]), text("", 24, ORANGE, True, MIDDLE_LEFT)]}]

demo = {"type": "Examples.LoaderDemo", "fields": {
    "compositionText": ref(CANVAS + "/Composition", "Engine.UI.Text"),
    "stepText": ref(CANVAS + "/Step", "Engine.UI.Text"),
    "pictures": [ref(f"{CANVAS}/{key}/Picture", "Engine.UI.Image") for key, *_ in SOURCES],
    "handleTexts": [ref(f"{CANVAS}/{key}/Handles", "Engine.UI.Text") for key, *_ in SOURCES],
    "stateTexts": [ref(f"{CANVAS}/{key}/State", "Engine.UI.Text") for key, *_ in SOURCES]}}

write_scene(__file__, "Loaders", [camera(), canvas(CANVAS, [demo], header + [
    source_card(i, *source) for i, source in enumerate(SOURCES)])])
