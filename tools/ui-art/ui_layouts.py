#!/usr/bin/env python3
"""Writes the interface's layouts: assets/scenes/MainGameUi.json, assets/templates/SceneLoader.json
(the scene loader with its loading view) and assets/resources/PopupManager.json.

The pieces are drawn shapes and text (no pictures). Run from anywhere: python3 tools/ui-art/ui_layouts.py
"""
import json
import os

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

def rt(amin=(0.5,0.5), amax=None, pivot=(0.5,0.5), size=(100,100), pos=(0,0)):
    amax = amax or amin
    return {"type": "Engine.UI.RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
            "pivot": list(pivot), "sizeDelta": list(size), "anchoredPosition": list(pos)}}

def obj(name, comps, children=None, active=True):
    o = {"name": name}
    if not active: o["active"] = False
    o["components"] = comps
    if children: o["children"] = children
    return o

def img(color, shape=0, radius=0, raycast=True, outline=None, **kw):
    f = {"color": color, "shape": shape, "cornerRadius": radius, "raycastTarget": raycast}
    if outline: f["outlineColor"], f["outlineWidth"] = outline
    f.update(kw)
    return {"type": "Engine.UI.Image", "fields": f}

def text(t, size, color, align=4, wrap=False, bold=False):
    f = {"text": t, "fontSize": size, "color": color, "alignment": align, "wrap": wrap, "raycastTarget": False}
    if bold: f["fontStyle"] = 1
    return {"type": "Engine.UI.Text", "fields": f}

INK = [0.29, 0.21, 0.17, 1]
WHITE = [1, 1, 1, 1]
ORANGE = [0.95, 0.55, 0.24, 1]
GREEN = [0.27, 0.68, 0.45, 1]
SHADOW = [0.29, 0.21, 0.17, 0.25]
GROUND = [0.35, 0.27, 0.22, 1]
CARD = [1, 0.99, 0.96, 0.94]

def button(name, label, color, size, pos, amin, pivot, path):
    # A rounded button with a drop shadow and a centred label.
    return obj(name, [rt(amin, None, pivot, size, pos), img(color, 1, size[1] * 0.5, outline=([1,1,1,0.9], 4)),
                      {"type": "Engine.UI.Button", "fields": {}}],
               [obj("Label", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text(label, int(size[1]*0.45), WHITE)])])

ROOT = "MainGameUiCanvas/Root"

def mascot(path, scale, pos, hold=None, celebrate=False):
    """The claw mascot (tools/ui-art/paint.py): arms behind its body, turning about their hinges,
    with `hold` (a picture) between its hands. Its pictures are 240 x 200 (body) and 70 x 170
    (each arm 80 x 170, the left one hinged at (50, 18) from its top left, the right one mirrored)."""
    k = scale
    hinge = lambda side: (side * 44 * k, -68 * k)
    kids = []
    if hold:
        kids.append(obj("Prize", [rt((0.5,0.5),None,(0.5,0.5),(66*k,66*k),(0,-184*k)), img(hold[1], raycast=False, sprite=hold[0])],
                        [obj("Shine", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img(WHITE, raycast=False, sprite="art/ball-shine.png")])]))
    for name, side, pic in (("ArmL", -1, "art/mascot-arm-l.png"), ("ArmR", 1, "art/mascot-arm-r.png")):
        pivot = (50 / 80 if side < 0 else 30 / 80, 1 - 18 / 170)
        kids.append(obj(name, [rt((0.5,0.5),None,pivot,(80*k,170*k),hinge(side)), img(WHITE, raycast=False, sprite=pic)]))
    kids.append(obj("Body", [rt((0.5,0.5),None,(0.5,0.5),(240*k,200*k),(0,0)), img(WHITE, raycast=False, sprite="art/mascot.png")]))
    return obj("Mascot", [rt((0.5,0.5),None,(0.5,0.5),(240*k,200*k),pos),
                          {"type": "Plume.ClawMascot", "fields": {
                              "armL": {"ref": path + "/Mascot/ArmL"}, "armR": {"ref": path + "/Mascot/ArmR"},
                              "hopHeight": 14, "bobHeight": 5}}], kids)

SOUND = {"type": "Plume.UISelectableSoundHelper", "fields": {"seName": "Tap"}}
retry = obj("RetryButton", [rt((1,1),None,(1,1),(130,130),(-24,-20)), img(ORANGE, 2, outline=([1,1,1,1], 6)),
        {"type": "Engine.UI.Button", "fields": {}},
        {"type": "Plume.GenericButton", "fields": {
            "button": {"ref": ROOT + "/RetryButton", "component": "Engine.UI.Button"},
            "touchBlockObj": {"ref": ROOT + "/RetryButton/TouchBlock"}}}, SOUND],
    [obj("Arrow", [rt((0.5,0.5),None,(0.5,0.5),(80,80),(0,8)), text("\u21bb", 70, WHITE)]),
     obj("Label", [rt((0.5,0),None,(0.5,0),(130,30),(0,14)), text("RETRY", 22, WHITE)]),
     obj("TouchBlock", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img([0,0,0,0])], active=False)], active=False)

# The stage label sits on a card of its own: legible over the room's dark sides as over its light
# middle. The label fills the card (the layout checks hold it clear of the stages).
level = obj("LevelBadge", [rt((0,1),None,(0,1),(290,84),(20,-24)), img(CARD, 1, 42, False, (ORANGE, 4))],
            [obj("StageLevelText", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text("LEVEL 1", 50, INK, 4)], active=False)])

# One card holds the claw mascot (with a prize), the logo, the tagline and the call to tap, clear of
# the crane above and the stage below on every profile; a soft shadow lifts it off the stage.
CARDPATH = ROOT + "/TitleUI/Card"
title = obj("TitleUI", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Plume.TitleUI"}],
    [obj("Shadow", [rt((0.5,0.5),None,(0.5,0.5),(880,330),(10,28)), img(SHADOW, 1, 48, False)]),
     obj("Card", [rt((0.5,0.5),None,(0.5,0.5),(880,330),(0,40)), img([1,0.99,0.96,1], 1, 48, False, (ORANGE, 6))],
        [mascot(CARDPATH, 0.72, (-290, 55), hold=("art/ball.png", ORANGE)),
         obj("Logo", [rt((0.5,1),None,(0.5,1),(560,140),(120,-16)), text("Plume", 124, INK, bold=True)]),
         obj("Tagline", [rt((0.5,0),None,(0.5,0),(560,50),(120,104)), text("Draw the claw, catch the prize", 32, INK)]),
         obj("TapToStart", [rt((0.5,0),None,(0.5,0),(480,60),(120,30)), text("TAP TO START", 42, ORANGE, bold=True),
                        {"type": "Plume.FlashingText", "fields": {"scaleMax": 1.15, "time": 0.8}}])])],
    active=False)

TUT = ROOT + "/TutorialHolder/TutorialUI"
tutorial = obj("TutorialUI", [rt((0.5,0.5),None,(0.5,0.5),(0,0),(0,0)),
        {"type": "Plume.TutorialUI", "fields": {
            "rectTr": {"ref": TUT, "component": "Engine.UI.RectTransform"},
            "animator": {"ref": TUT, "component": "Engine.Animator"},
            "hideObjects": [{"ref": TUT + "/Message"}]}},
        {"type": "Engine.Animator", "fields": {"states": [{"name": "TutorialUI"}, {"name": "Drawing"}], "defaultState": "TutorialUI"}}],
    # The hand taps while a touch only closes the tutorial, and shows a stroke from the hinge once
    # a stroke draws (Plume.TutorialHand); its fingertip is the rect's pivot.
    [obj("Trail", [rt((0.5,0.5),None,(0.5,1),(18,0),(-26,-454)), img([0.2,0.45,0.85,0.55], 1, 9, False)]),
     obj("Hand", [rt((0.5,0.5),None,(0.34,0.98),(90,120),(-26,-454)), img(WHITE, raycast=False, sprite="art/hand.png"),
                  {"type": "Plume.TutorialHand", "fields": {
                      "animator": {"ref": TUT, "component": "Engine.Animator"},
                      "ripple": {"ref": TUT + "/Hand/Ripple", "component": "Engine.UI.Image"},
                      "trail": {"ref": TUT + "/Trail", "component": "Engine.UI.RectTransform"},
                      "strokeOffset": [-70, -150], "period": 1.6, "tapPeriod": 1.2}}],
         [obj("Ripple", [rt((0.34,0.98),None,(0.5,0.5),(90,90),(0,0)), img([0,0,0,0], 2, raycast=False, outline=(ORANGE, 6))])]),
     # What the next touch does, then what comes after it.
     obj("Message", [rt((0.5,0.5),None,(0.5,0.5),(660,136),(0,-700)), img(CARD, 1, 40, False, (ORANGE, 5))],
         [obj("Tap", [rt((0,1),(1,1),(0.5,1),(0,64),(0,-8)), text("TAP TO BEGIN", 48, ORANGE, bold=True),
                      {"type": "Plume.FlashingText", "fields": {"scaleMax": 1.1, "time": 0.6}}]),
          obj("Then", [rt((0,0),(1,0),(0.5,0),(0,50),(0,14)), text("then draw each arm from its hinge", 34, INK)])])],
    active=False)
# The tutorial places itself by converting the crane's screen point into its own space and setting
# that as its position: it must sit at its parent's origin, which a centred holder guarantees
# whatever pivot the safe-area fit gives the root.
tutorial = obj("TutorialHolder", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0))], [tutorial])

# The clear screen's tint covers the whole screen; its panel and button keep to the safe area. The
# panel: the claw mascot carrying a plate (its arms behind it) that reads STAGE CLEAR!, the stage
# out of the total and a pip a stage; stars fly out of the claw as it shows (Plume.ClearProgress).
CLEAR = "MainGameUiCanvas/GameClearUI"
BANNER = CLEAR + "/Content/Banner"
PIPS = 50
pips = [obj(f"Pip{i}", [rt((0.5,0.5),None,(0.5,0.5),(12,12),(0,0)), img(WHITE, 2, raycast=False)]) for i in range(PIPS)]
stars = [obj(f"Star{i}", [rt((0.5,0.5),None,(0.5,0.5),(40,40),(0,162)), img(WHITE, raycast=False, sprite="art/star.png")], active=False)
         for i in range(5)]
clear = obj("GameClearUI", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img([1,0.97,0.9,0.66]),
        {"type": "Plume.GameClearUI", "fields": {
            "nextButton": {"ref": CLEAR + "/Content/NextButton", "component": "Engine.UI.Button"},
            "progress": {"ref": BANNER, "component": "Plume.ClearProgress"}}}],
    [obj("Content", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Plume.SafeAreaRevision"}], [
     # Below the crane, which comes back up to the top of the screen behind the tint.
     obj("Banner", [rt((0.5,0.5),None,(0.5,0.5),(800,220),(0,0)),
                    {"type": "Plume.ClearProgress", "fields": {
                        "stageText": {"ref": BANNER + "/Plate/Stage", "component": "Engine.UI.Text"},
                        "pips": [{"ref": f"{BANNER}/Plate/Pips/Pip{i}", "component": "Engine.UI.Image"} for i in range(PIPS)],
                        "mascot": {"ref": BANNER + "/Mascot", "component": "Plume.ClawMascot"},
                        "stars": [{"ref": f"{CLEAR}/Content/Star{i}", "component": "Engine.UI.Image"} for i in range(5)],
                        "starReach": 170}}],
         [mascot(BANNER, 0.62, (0, 162)),
          obj("Plate", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img(ORANGE, 1, 44, False, ([1,1,1,1], 6))],
              [obj("Label", [rt((0.5,0.5),None,(0.5,0.5),(760,100),(0,42)), text("STAGE CLEAR!", 84, WHITE, bold=True)]),
               obj("Stage", [rt((0.5,0.5),None,(0.5,0.5),(600,44),(0,-22)), text("STAGE 1 / 40", 34, [1,0.95,0.86,1], bold=True)]),
               obj("Pips", [rt((0.5,0.5),None,(0.5,0.5),(700,24),(0,-72))], pips)])]),
     *stars,
     obj("NextButton", [rt((0.5,0.5),None,(0.5,0.5),(340,104),(0,-186)), img(GREEN, 1, 52, outline=([1,1,1,1], 6)),
                        {"type": "Engine.UI.Button", "fields": {}}, SOUND],
         [obj("Label", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text("NEXT \u25b6", 50, WHITE, bold=True)])], active=False)])],
    active=False)

progress = obj("ProgressUI", [rt((0.5,1),None,(0.5,1),(520,60),(0,-40)),
        {"type": "Plume.ProgressUI", "fields": {
            "barImage": {"ref": ROOT + "/ProgressUI/Bar", "component": "Engine.UI.Image"},
            "currentStageText": {"ref": ROOT + "/ProgressUI/Current", "component": "Engine.UI.Text"},
            "nextStageText": {"ref": ROOT + "/ProgressUI/Next", "component": "Engine.UI.Text"}}}],
    [obj("Back", [rt((0.5,0.5),None,(0.5,0.5),(400,24),(0,0)), img([0.29,0.21,0.17,0.25], 1, 12, False)]),
     obj("Bar", [rt((0.5,0.5),None,(0.5,0.5),(400,24),(0,0)), img(ORANGE, 1, 12, False, type=3, fillMethod=0, fillAmount=0.1)]),
     obj("Current", [rt((0,0.5),None,(0,0.5),(60,60),(0,0)), text("1", 36, INK)]),
     obj("Next", [rt((1,0.5),None,(1,0.5),(60,60),(0,0)), text("2", 36, INK)])], active=False)

# The failed attempt's cue: a badge that pops in over the greyed stage.
RED = [0.86, 0.33, 0.3, 1]
miss = obj("MissCue", [rt((0.5,0.5),None,(0.5,0.5),(460,170),(0,40)),
        {"type": "Plume.MissCueUI", "fields": {"seName": "Miss", "popSeconds": 0.35,
                                                "badge": {"ref": ROOT + "/MissCue/Badge"}}}],
    [obj("Badge", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img(RED, 1, 50, False, ([1,1,1,1], 7))],
         [obj("Label", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text("MISS", 104, WHITE, bold=True)])])],
    active=False)

version = obj("BuildVersionText", [rt((1,0),None,(1,0),(400,30),(-12,8)), text("", 20, [0.96,0.93,0.87,0.8], 8),
                                   {"type": "Plume.BuildVersionText"}])

root = obj("Root", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Plume.SafeAreaRevision"}],
           [level, progress, title, tutorial, retry, miss])

overlay = obj("GameOverImage", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img([0.16,0.12,0.1,0.35])], active=False)

canvas = obj("MainGameUiCanvas", [{"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 0}},
    {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1334, 750], "matchWidthOrHeight": 1}}],
    [overlay, root, clear])

banner = obj("BannerCanvas", [{"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 10}},
    {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [750, 1334], "matchWidthOrHeight": 1}},
    {"type": "Plume.BannerAreaCanvas", "fields": {
        "bannerAreaImageTr": {"ref": "BannerCanvas/BannerArea", "component": "Engine.UI.RectTransform"},
        "bannerBackingTr": {"ref": "BannerCanvas/Backing", "component": "Engine.UI.RectTransform"}}}],
    [obj("Backing", [rt((0,0),(1,0),(0.5,0),(0,160),(0,0)), img(GROUND, raycast=False)]),
     obj("BannerArea", [rt((0,0),(1,0),(0.5,0),(0,160),(0,0)), img(GROUND)])])

# The debug build's version label sits on the banner strip's ground, so it needs a canvas above the
# banner's; the same scaler and safe-area fit as the main canvas keep it where it was laid out.
version_canvas = obj("VersionCanvas", [{"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 11}},
    {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1334, 750], "matchWidthOrHeight": 1}}],
    [obj("Root", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Plume.SafeAreaRevision"}], [version])])

scene = {"objects": [
    canvas, banner, version_canvas,
    {"name": "MainGameUiScene", "components": [{"type": "Plume.MainGameUiScene", "fields": {
        "gameClearUI": {"ref": CLEAR, "component": "Plume.GameClearUI"},
        "retryButton": {"ref": ROOT + "/RetryButton", "component": "Plume.GenericButton"},
        "titleUI": {"ref": ROOT + "/TitleUI", "component": "Plume.TitleUI"},
        "tutorialUI": {"ref": TUT, "component": "Plume.TutorialUI"},
        "gameOverImage": {"ref": "MainGameUiCanvas/GameOverImage", "component": "Engine.UI.Image"},
        "stageLevelText": {"ref": ROOT + "/LevelBadge/StageLevelText", "component": "Engine.UI.Text"},
        "missCue": {"ref": ROOT + "/MissCue", "component": "Plume.MissCueUI"},
        "bannerAreaCanvas": {"ref": "BannerCanvas", "component": "Plume.BannerAreaCanvas"}}}]}
]}

def dump(o, path):
    with open(path, "w") as f:
        json.dump(o, f, indent=1, ensure_ascii=False)
        f.write("\n")

dump(scene, os.path.join(ASSETS, "scenes", "MainGameUi.json"))

# The scene loader's persistent object with its loading view (a canvas over everything).
loader = {"object": {
  "name": "SceneLoader",
  "components": [
    {"type": "Plume.SceneLoader", "fields": {"shouldLoading": True, "loadingTime": 1.0, "loadingSceneList": [1],
      "loadingView": {"ref": "SceneLoader/View", "component": "Plume.LoadingView"}}}
  ],
  "children": [obj("View", [
      {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 100}},
      {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1334, 750], "matchWidthOrHeight": 1}},
      {"type": "Plume.LoadingView", "fields": {"loadingAnimationText": {"ref": "SceneLoader/View/Panel/Dots", "component": "Engine.UI.Text"}}}],
    [obj("Cover", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img([0.96, 0.93, 0.87, 1])]),
     obj("Panel", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Sdk.SafeAreaCanvas"}],
       # "LOADING" ends where the dots begin, so neither moves as the dots change.
       [obj("Spinner", [rt((0.5,0.5),None,(0.5,0.5),(150,150),(0,70)),
                        {"type": "Plume.LoadingSpinner", "fields": {"color": ORANGE, "trackColor": [0.29,0.21,0.17,0.12],
                         "thickness": 16, "arcDegrees": 110, "degreesPerSecond": 300, "raycastTarget": False}}]),
        obj("Label", [rt((0.5,0.5),None,(1,0.5),(500,70),(98,-70)), text("LOADING", 54, INK, 5)]),
        obj("Dots", [rt((0.5,0.5),None,(0,0.5),(120,70),(100,-70)), text(".", 54, INK, 3)])])],
    active=False)]
}}
dump(loader, os.path.join(ASSETS, "templates", "SceneLoader.json"))

# The pop-up holder (resource "PopupManager") with its two templates, inactive under it.
def popup_card(kind, children):
    return [obj("Shade", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), img([0.16,0.12,0.1,0.45])]),
            obj("Card", [rt((0.5,0.5),None,(0.5,0.5),(760,400),(0,0)), img([1,0.99,0.96,1], 1, 40, True, ([0.95,0.55,0.24,1], 6))],
                children)]
P = "PopupManager/Templates"
okp = obj("OkPopup", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Sdk.SafeAreaCanvas"},
    {"type": "Plume.OkPopup", "fields": {
        "closeButton": {"ref": P + "/OkPopup/Card/OkButton", "component": "Engine.UI.Button"},
        "messageText": {"ref": P + "/OkPopup/Card/Message", "component": "Engine.UI.Text"}}}],
    popup_card("ok", [
        obj("Message", [rt((0,1),(1,1),(0.5,1),(-80,220),(0,-40)), text("", 40, INK, 4, True)]),
        obj("OkButton", [rt((0.5,0),None,(0.5,0),(300,100),(0,40)), img(GREEN, 1, 50, outline=([1,1,1,1], 5)),
                         {"type": "Engine.UI.Button", "fields": {}}, SOUND],
            [obj("Label", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text("OK", 46, WHITE)])])]), active=False)
ynp = obj("YesNoPopup", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), {"type": "Sdk.SafeAreaCanvas"},
    {"type": "Plume.YesNoPopup", "fields": {
        "closeButton": {"ref": P + "/YesNoPopup/Card/NoButton", "component": "Engine.UI.Button"},
        "messageText": {"ref": P + "/YesNoPopup/Card/Message", "component": "Engine.UI.Text"},
        "yesButton": {"ref": P + "/YesNoPopup/Card/YesButton", "component": "Engine.UI.Button"},
        "yesButtonText": {"ref": P + "/YesNoPopup/Card/YesButton/Label", "component": "Engine.UI.Text"},
        "noButtonText": {"ref": P + "/YesNoPopup/Card/NoButton/Label", "component": "Engine.UI.Text"}}}],
    popup_card("yesno", [
        obj("Message", [rt((0,1),(1,1),(0.5,1),(-80,220),(0,-40)), text("", 40, INK, 4, True)]),
        obj("NoButton", [rt((0.5,0),None,(0.5,0),(280,100),(-170,40)), img([0.6,0.55,0.5,1], 1, 50, outline=([1,1,1,1], 5)),
                         {"type": "Engine.UI.Button", "fields": {}}, SOUND],
            [obj("Label", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text("NO", 46, WHITE)])]),
        obj("YesButton", [rt((0.5,0),None,(0.5,0),(280,100),(170,40)), img(GREEN, 1, 50, outline=([1,1,1,1], 5)),
                          {"type": "Engine.UI.Button", "fields": {}}, SOUND],
            [obj("Label", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0)), text("YES", 46, WHITE)])])]), active=False)
manager = {"object": obj("PopupManager", [
    {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 50}},
    {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1334, 750], "matchWidthOrHeight": 1}},
    {"type": "Plume.PopupManager", "fields": {
        "okPopupTemplate": {"ref": P + "/OkPopup", "component": "Plume.OkPopup"},
        "yesNoPopupTemplate": {"ref": P + "/YesNoPopup", "component": "Plume.YesNoPopup"}}}],
    [obj("Holder", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0))]),
     obj("Templates", [rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0))], [okp, ynp])])}
dump(manager, os.path.join(ASSETS, "resources", "PopupManager.json"))
