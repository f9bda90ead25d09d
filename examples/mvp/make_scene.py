#!/usr/bin/env python3
"""Writes assets/scenes/Counter.json, the counter screen of the model-view-presenter example.

Run from anywhere after changing the layout; the scene file is kept in the tree."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ui_scene import (INK, MUTED, ORANGE, WHITE, button, camera, canvas, card, image, label, rect, ref,
                      write_scene)

CANVAS = "CounterCanvas"
CARD = CANVAS + "/Card"

slider = {"name": "Slider", "components": [
    rect([460, 16], [0, -184]), image([0.86, 0.8, 0.72, 1], 1, 8, raycast=True),
    {"type": "Engine.UI.Slider", "fields": {
        "minValue": 0, "maxValue": 20, "wholeNumbers": True,
        "fillRect": ref(CARD + "/Slider/Fill", "Engine.UI.RectTransform"),
        "handleRect": ref(CARD + "/Slider/Handle", "Engine.UI.RectTransform")}}],
    "children": [
        {"name": "Fill", "components": [
            {"type": "Engine.UI.RectTransform", "fields": {
                "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0],
                "anchoredPosition": [0, 0]}},
            image(ORANGE, 1, 8)]},
        {"name": "Handle", "components": [
            rect([36, 36], [0, 0], anchor=(0, 0.5)), image(WHITE, 2, outline=ORANGE, width=5)]}]}

view = {"type": "Examples.CounterView", "fields": {
    "countText": ref(CARD + "/Count", "Engine.UI.Text"),
    "statusText": ref(CARD + "/Status", "Engine.UI.Text"),
    "minusButton": ref(CARD + "/Minus", "Engine.UI.Button"),
    "plusButton": ref(CARD + "/Plus", "Engine.UI.Button"),
    "resetButton": ref(CARD + "/Reset", "Engine.UI.Button"),
    "slider": ref(CARD + "/Slider", "Engine.UI.Slider")}}

write_scene(__file__, "Counter", [
    camera(),
    canvas(CANVAS, [view], [card("Card", [660, 590], [0, 0], [
        label("Title", "Counter", 48, INK, [600, 64], [0, 236], bold=True),
        label("Caption", "model: a reactive property · view: widgets · presenter: subscriptions", 18, MUTED,
              [620, 30], [0, 190]),
        label("Count", "0", 170, ORANGE, [420, 190], [0, 62], bold=True),
        button("Minus", "\u2212", 76, [112, 112], [-196, -88], ORANGE, 2),
        button("Reset", "Reset", 34, [196, 84], [0, -88], [0.55, 0.45, 0.38, 1], 1, 42),
        button("Plus", "+", 76, [112, 112], [196, -88], ORANGE, 2),
        slider,
        label("Status", "0 of 20", 26, MUTED, [600, 40], [0, -240])])]),
    {"name": "Presenter", "components": [
        {"type": "Examples.CounterPresenter", "fields": {"view": ref(CANVAS, "Examples.CounterView")}}]}])
