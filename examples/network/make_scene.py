#!/usr/bin/env python3
"""Writes assets/scenes/Network.json, the screen of the network command example."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ui_scene import (INK, MIDDLE_LEFT, MUTED, ORANGE, UPPER_LEFT, WHITE, button, camera, canvas, card, image,
                      label, rect, ref, stretch, text, write_scene)

CANVAS = "NetworkCanvas"
COMMANDS = CANVAS + "/Commands"
ACTIVITY = CANVAS + "/Activity"
APIS = ["gate/open", "user/entry", "user/login"]
GREY = [0.72, 0.68, 0.64, 1]


def row(i, api):
    y = 110 - i * 92
    return [
        label(f"Api{i}", api, 30, INK, [250, 50], [-145, y], bold=True, alignment=MIDDLE_LEFT),
        {"name": f"Chip{i}", "components": [rect([270, 56], [140, y]), image(GREY, 1, 28)],
         "children": [{"name": "Status", "components": [stretch(), text("waiting", 24, WHITE, bold=True)]}]}]


def fact(i, key):
    y = 120 - i * 58
    return [label(f"Key{i}", key, 24, MUTED, [170, 44], [-185, y], alignment=MIDDLE_LEFT),
            label(f"Value{i}", "\u2014", 26, INK, [360, 44], [90, y], bold=True, alignment=MIDDLE_LEFT)]


commands = card("Commands", [600, 500], [-320, -52],
                [label("Header", "Commands", 32, INK, [540, 48], [0, 196], bold=True, alignment=MIDDLE_LEFT)]
                + [c for i, api in enumerate(APIS) for c in row(i, api)]
                + [label("Hint", "one at a time; user/entry only while the device has no account", 18, MUTED,
                         [540, 30], [0, -136]),
                   button("Again", "Log out and run again", 26, [360, 64], [0, -194], ORANGE, 1, 32)])
facts = ["Session", "Shared key", "Server time", "Account"]
activity = card("Activity", [600, 500], [320, -52],
                [label("Header", "Activity", 32, INK, [540, 48], [0, 196], bold=True, alignment=MIDDLE_LEFT)]
                + [c for i, key in enumerate(facts) for c in fact(i, key)]
                + [label("ChangesHeader", "As it changed", 22, MUTED, [540, 32], [0, -112], alignment=MIDDLE_LEFT),
                   label("Changes", "", 20, INK, [540, 100], [0, -182], alignment=UPPER_LEFT, wrap=True)])

demo = {"type": "Examples.NetworkDemo", "fields": {
    "serverText": ref(CANVAS + "/Server", "Engine.UI.Text"),
    "statusTexts": [ref(f"{COMMANDS}/Chip{i}/Status", "Engine.UI.Text") for i in range(3)],
    "statusChips": [ref(f"{COMMANDS}/Chip{i}", "Engine.UI.Image") for i in range(3)],
    "sessionText": ref(ACTIVITY + "/Value0", "Engine.UI.Text"),
    "keyText": ref(ACTIVITY + "/Value1", "Engine.UI.Text"),
    "timeText": ref(ACTIVITY + "/Value2", "Engine.UI.Text"),
    "accountText": ref(ACTIVITY + "/Value3", "Engine.UI.Text"),
    "changesText": ref(ACTIVITY + "/Changes", "Engine.UI.Text"),
    "againButton": ref(COMMANDS + "/Again", "Engine.UI.Button")}}

write_scene(__file__, "Network", [
    camera(),
    canvas(CANVAS, [demo], [
        label("Title", "Network commands", 46, INK, [1240, 60], [0, 318], bold=True, alignment=MIDDLE_LEFT),
        label("Server", "against zelk-devserver", 22, MUTED, [1240, 34], [0, 274], alignment=MIDDLE_LEFT),
        commands, activity])])
