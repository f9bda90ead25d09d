#!/usr/bin/env python3
"""Writes assets/scenes/Counter.json, the counter screen of the model-view-presenter example.

Run from this folder after changing the layout; the scene file is kept in the tree."""
import json
import os

INK = [0.29, 0.21, 0.17, 1]
MUTED = [0.48, 0.42, 0.38, 1]
ORANGE = [0.95, 0.55, 0.24, 1]
WHITE = [1, 1, 1, 1]
CANVAS = "CounterCanvas"
CARD = CANVAS + "/Card"


def rect(size, pos, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"type": "Engine.UI.RectTransform", "fields": {
        "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
        "sizeDelta": list(size), "anchoredPosition": list(pos)}}


def stretch():
    return {"type": "Engine.UI.RectTransform", "fields": {
        "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0], "anchoredPosition": [0, 0]}}


def image(color, shape=0, radius=0, raycast=False, outline=None, width=0):
    fields = {"color": color, "shape": shape, "cornerRadius": radius, "raycastTarget": raycast}
    if outline:
        fields.update({"outlineColor": outline, "outlineWidth": width})
    return {"type": "Engine.UI.Image", "fields": fields}


def text(value, size, color, bold=False, alignment=4):
    return {"type": "Engine.UI.Text", "fields": {
        "text": value, "fontSize": size, "color": color, "alignment": alignment, "wrap": False,
        "fontStyle": 1 if bold else 0, "raycastTarget": False}}


def label(name, value, size, color, box, pos, bold=False):
    return {"name": name, "components": [rect(box, pos), text(value, size, color, bold)]}


def button(name, caption, caption_size, box, pos, color, shape, radius=0):
    return {"name": name, "components": [
        rect(box, pos), image(color, shape, radius, raycast=True), {"type": "Engine.UI.Button", "fields": {}}],
        "children": [{"name": "Label", "components": [stretch(), text(caption, caption_size, WHITE, bold=True)]}]}


def ref(path, component):
    return {"ref": path, "component": component}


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

card = {"name": "Card", "components": [
    rect([660, 590], [0, 0]), image([1, 0.99, 0.97, 1], 1, 36, outline=[0.88, 0.82, 0.74, 1], width=3)],
    "children": [
        label("Title", "Counter", 48, INK, [600, 64], [0, 236], bold=True),
        label("Caption", "model: a reactive property · view: widgets · presenter: subscriptions", 18, MUTED,
              [620, 30], [0, 190]),
        label("Count", "0", 170, ORANGE, [420, 190], [0, 62], bold=True),
        button("Minus", "\u2212", 76, [112, 112], [-196, -88], ORANGE, 2),
        button("Reset", "Reset", 34, [196, 84], [0, -88], [0.55, 0.45, 0.38, 1], 1, 42),
        button("Plus", "+", 76, [112, 112], [196, -88], ORANGE, 2),
        slider,
        label("Status", "0 of 20", 26, MUTED, [600, 40], [0, -240])]}

scene = {"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
        {"type": "Engine.Camera", "fields": {"orthographicSize": 5, "backgroundColor": [0.96, 0.93, 0.87, 1]}}]},
    {"name": CANVAS, "components": [
        {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 0}},
        {"type": "Engine.UI.CanvasScaler", "fields": {
            "uiScaleMode": 1, "referenceResolution": [1334, 750], "matchWidthOrHeight": 1}},
        {"type": "Examples.CounterView", "fields": {
            "countText": ref(CARD + "/Count", "Engine.UI.Text"),
            "statusText": ref(CARD + "/Status", "Engine.UI.Text"),
            "minusButton": ref(CARD + "/Minus", "Engine.UI.Button"),
            "plusButton": ref(CARD + "/Plus", "Engine.UI.Button"),
            "resetButton": ref(CARD + "/Reset", "Engine.UI.Button"),
            "slider": ref(CARD + "/Slider", "Engine.UI.Slider")}}],
     "children": [{"name": "Background", "components": [stretch(), image([0.96, 0.93, 0.87, 1])]}, card]},
    {"name": "Presenter", "components": [
        {"type": "Examples.CounterPresenter", "fields": {"view": ref(CANVAS, "Examples.CounterView")}}]}]}

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "assets", "scenes", "Counter.json"), "w", encoding="utf-8") as f:
    json.dump(scene, f, ensure_ascii=False, indent=1)
    f.write("\n")
