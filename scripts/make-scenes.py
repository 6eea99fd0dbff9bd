#!/usr/bin/env python3
"""Writes the game's scene data: the game scene, the level, bee, flower and tip templates,
their materials and meshes. The files under assets/ are what the game loads; edit this script
and run it again to change them (the output is stable, so diffs stay small)."""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
FONT = {"asset": "fonts/DejaVuSans"}


def write(path, doc):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def r(v):
    return round(v, 4)


# ---- meshes and materials --------------------------------------------------------------------

for prim in ["Cube", "Quad", "Sphere", "Cylinder"]:
    write("meshes/" + prim.lower(), {"type": "mesh", "primitive": prim})

MATERIALS = {
    "bee": "#F2C21B", "bee_stripe": "#2B2118", "wing": "#E8F4FFB0", "honey_drop": "#FFEB04",
    "petal_pink": "#F07AB0", "petal_white": "#F4F1EA", "petal_violet": "#9A6BE0",
    "flower_center": "#F7B500", "stem": "#3E8E41", "grass": "#7CB342", "soil": "#6D4C33",
    "hive": "#D9A441", "hive_dark": "#8A5A1E", "hole": "#3A2410", "ramp": "#B07A3A",
    "drain": "#5D4037", "bubble": "#FFFFFF", "sky": "#9ED8F5",
}
for name, colour in MATERIALS.items():
    mat = {"type": "material", "shader": "Standard", "color": colour}
    if len(colour) == 9:
        mat["keywords"] = ["_ALPHABLEND_ON"]
        mat["renderQueue"] = 3000
    write("materials/" + name, mat)


def mesh(shape, material):
    return [{"type": "MeshFilter", "mesh": {"asset": "meshes/" + shape}},
            {"type": "MeshRenderer", "materials": [{"asset": "materials/" + material}]}]


def obj(name, pos=(0, 0, 0), rot=None, scale=None, components=None, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    t = {"position": [r(x) for x in pos]}
    if rot is not None:
        t["rotation"] = [r(x) for x in rot]
    if scale is not None:
        t["scale"] = [r(x) for x in scale]
    o["transform"] = t
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


# ---- flower ----------------------------------------------------------------------------------

def flower():
    petals = []
    for i in range(5):
        a = i * 72
        petals.append(obj("petal_%d" % i, (r(0.22 * math.cos(math.radians(a))), 0,
                                          r(0.22 * math.sin(math.radians(a)))),
                          scale=(0.26, 0.06, 0.26), components=mesh("sphere", "petal_pink")))
    return dict(obj("flower", components=[{"type": "Flower", "top": {"ref": "top"}}], children=[
        obj("stem", (0, 0.4, 0), scale=(0.06, 0.4, 0.06), components=mesh("cylinder", "stem")),
        obj("head", (0, 0.82, 0), children=petals + [
            obj("center", (0, 0.03, 0), scale=(0.18, 0.08, 0.18),
                components=mesh("sphere", "flower_center"))]),
        obj("top", (0, 1.05, 0)),
    ]), type="prefab")


write("prefabs/flower", flower())


# ---- bees ------------------------------------------------------------------------------------

def bee(index, speed, body):
    return dict(obj("bee_%d" % index, (0, 2, 0), components=[
        {"type": "Bee", "speed": speed, "sinOffset": [0, 2, 0]}], children=[
        obj("body", scale=(0.42, 0.36, 0.56), components=mesh("sphere", body)),
        obj("stripe", (0, 0, -0.06), scale=(0.43, 0.37, 0.12), components=mesh("sphere", "bee_stripe")),
        obj("wing_l", (-0.2, 0.22, 0), rot=(70, 0, 25), scale=(0.36, 0.2, 1), components=mesh("quad", "wing")),
        obj("wing_r", (0.2, 0.22, 0), rot=(70, 0, -25), scale=(0.36, 0.2, 1), components=mesh("quad", "wing")),
        obj("honey", (0, -0.22, 0), scale=(0.18, 0.18, 0.18), components=mesh("sphere", "honey_drop"),
            active=False),
        obj("ui", (0, 0.7, 0), children=[
            obj("bubble", scale=(0.55, 0.45, 1), components=mesh("quad", "bubble")),
            obj("flower", (0, 0, -0.01), scale=(0.2, 0.2, 0.2), components=mesh("sphere", "petal_pink")),
            obj("hive", (0, 0, -0.01), scale=(0.26, 0.2, 0.05), components=mesh("cube", "hive_dark")),
        ]),
    ]), type="prefab")


write("prefabs/bee_0", bee(0, 3.0, "bee"))
write("prefabs/bee_1", bee(1, 3.5, "bee"))


# ---- levels ----------------------------------------------------------------------------------

def wall(name, a, b, thickness=0.14, material="ramp", drain=False):
    """A straight wall from point a to point b in the solver's plane, drawn and colliding."""
    cx, cy = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    angle = math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))
    return obj(name, (cx, cy, 0), rot=(0, 0, angle), scale=(length, thickness, 0.6),
               components=mesh("cube", material) + [
                   {"type": "FluidCollider", "shape": "Box", "size": [1, 1, 1],
                    "friction": 0.02 if not drain else 0.0}])


def holes(cols, rows, spacing, origin):
    out = []
    for row in range(rows):
        for col in range(cols):
            x = origin[0] + (col - (cols - 1) / 2) * spacing + (spacing / 2 if row % 2 else 0) * 0
            y = origin[1] - row * spacing * 0.87
            out.append(obj("hole_%d" % len(out), (x, y, -0.45), scale=(0.42, 0.42, 0.1),
                           components=[{"type": "NestHole"}] + mesh("sphere", "hole")))
    return out


def level(index, cols, rows, hive_y, walls, drain, field):
    spacing = 0.9
    width = cols * spacing + 0.4
    height = rows * spacing * 0.87 + 0.4
    top_row = hive_y + (rows - 1) * spacing * 0.87 / 2
    nest = obj("nest", (0, hive_y, 0.45), components=[
        {"type": "Nest", "width": cols, "height": rows, "hole_dist": spacing}], children=[
        obj("body", (0, 0, 0.3), scale=(width, height, 0.5), components=mesh("cube", "hive")),
        obj("holes", (0, 0, 0), children=holes(cols, rows, spacing, (0, top_row - hive_y))),
    ])
    fx, fy, fz, sx, sz = field
    ground = obj("ground", (fx, fy, fz), components=[
        {"type": "FlowerGround", "ground_top": {"ref": "ground/top", "component": "Transform"}}],
        children=[
            obj("top", (0, 0, 0), scale=(sx, 1, sz)),
            obj("plate", (0, -0.1, 0), scale=(sx + 0.6, 0.2, sz + 0.6), components=mesh("cube", "grass")),
            obj("soil", (0, -0.45, 0), scale=(sx + 0.6, 0.5, sz + 0.6), components=mesh("cube", "soil")),
            obj("flowers", (0, 0, 0)),
        ])
    solver_children = [
        obj("Emitter", (0, hive_y, 0), components=[
            {"type": "FluidEmitter", "width": 0.4, "speed": 0, "color": "#FFEB04"},
            {"type": "ParticleRenderer", "radiusScale": 1.8}]),
    ]
    solver_children += [wall(n, a, b) for n, a, b in walls]
    dx, dy, dw = drain
    solver_children.append(dict(obj("drain", (dx, dy, 0), scale=(dw, 0.3, 0.6), components=mesh(
        "cube", "drain") + [{"type": "FluidCollider", "shape": "Box", "size": [1, 1, 1], "friction": 0}])))
    solver_children.append(obj("drain_watch", components=[{
        "type": "OnParticleCollision",
        "solver": {"ref": "Solver", "component": "FluidSystem"},
        "emitter": {"ref": "Solver/Emitter", "component": "FluidEmitter"},
        "killCollider": {"ref": "Solver/drain", "component": "FluidCollider"}}]))
    return dict(obj("level_%d" % index, children=[
        ground,
        nest,
        obj("bees_parent"),
        # The honey lies in thin films and puddles that drain: the neighbour-only pressure
        # solve holds them for two thirds of the grid solve's cost per frame.
        obj("Solver", components=[{
            "type": "FluidSystem", "dimension": "Two", "spacing": 0.1, "radius": 0.07,
            "iterations": 3, "substeps": 1, "pressure": "Jacobi", "viscosity": 0.05,
            "cohesion": 0.2,
            "gravity": [0, -9.81, 0], "capacity": 4096, "threadCount": 1,
            "contactOffset": 0.03}], children=solver_children),
    ]), type="prefab")


SIDES = [("side_l", (-3.6, 2.3), (-3.6, 8.0)), ("side_r", (3.6, 2.3), (3.6, 8.0))]
# A funnel under the hive into a central drain.
write("prefabs/level_0", level(0, 6, 4, 5.6, SIDES + [
    ("ramp_l", (-3.55, 4.0), (-0.45, 2.9)), ("ramp_r", (3.55, 4.0), (0.45, 2.9))],
    (0, 2.6, 1.4), (0, -0.6, 0, 8, 3.5)))
# One long slope to a drain on the right.
write("prefabs/level_1", level(1, 6, 5, 5.8, SIDES + [
    ("ramp", (-3.55, 4.0), (2.55, 2.9)), ("lip", (3.6, 2.3), (3.6, 3.2))],
    (3.05, 2.6, 1.0), (0, -0.8, 0.3, 9, 3.2)))
# A wider hive over a two-step cascade into a drain on the left.
write("prefabs/level_2", level(2, 8, 4, 5.85, SIDES + [
    ("ramp_a", (3.55, 4.3), (-1.0, 3.5)), ("ramp_b", (-3.55, 4.3), (-1.6, 3.7)),
    ("ramp_c", (0.9, 3.3), (-2.6, 2.8))],
    (-2.9, 2.5, 1.2), (0.2, -0.5, -0.2, 7.5, 3.8)))


# ---- tips ------------------------------------------------------------------------------------

def rect(anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def ui(name, t, components=None, children=None, active=True):
    o = {"name": name, "transform": t}
    if not active:
        o["active"] = False
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def text(s, size, colour="#FFFFFF", align="MiddleCenter", style="Normal", raycast=False):
    return {"type": "Text", "text": s, "font": FONT, "fontSize": size, "fontStyle": style,
            "alignment": align, "color": colour, "raycastTarget": raycast}


def image(colour, raycast=True):
    return {"type": "Image", "color": colour, "raycastTarget": raycast}


write("prefabs/tip_text", dict(ui("tip_text", rect(size=(400, 90)), components=[
    {"type": "Actions", "kind": "MoveTo", "duration": 1, "delay": 0},
    {"type": "Actions", "kind": "AlphaTo", "alphaFrom": 1, "alphaTo": 0, "duration": 1},
], children=[
    ui("title", rect(size=(400, 90)), components=[text("+1", 56, "#3B2A10", style="Bold")]),
    ui("icon", rect(pos=(-150, 0), size=(60, 60)), components=[image("#FFD54F", False)], active=False),
]), type="prefab"))

# A tip in the world: its own world-space canvas, 100 canvas units to a world unit.
write("prefabs/canvas_tip_text", dict(ui("canvas_tip_text", dict(rect(size=(300, 80)), scale=[0.01, 0.01, 0.01]),
    components=[
        {"type": "Canvas", "renderMode": "WorldSpace"},
        {"type": "Actions", "kind": "MoveTo", "duration": 1, "isWorldPositon": True},
        {"type": "Actions", "kind": "AlphaTo", "alphaFrom": 1, "alphaTo": 0, "duration": 1},
    ], children=[
        ui("title", rect(size=(300, 80)), components=[text("+1", 48, "#3B2A10", style="Bold")]),
    ]), type="prefab"))

write("prefabs/seal_text", dict(ui("seal_text", rect(size=(520, 120)), components=[
    text("GREAT!", 72, "#D84315", style="Bold"),
    {"type": "Actions", "kind": "ScaleTo", "scaleFrom": [3, 3, 1], "scaleTo": [1, 1, 1], "duration": 0.25},
    {"type": "Actions", "kind": "AlphaTo", "alphaFrom": 0, "alphaTo": 1, "duration": 0.2},
]), type="prefab"))


# ---- dialogs and reward flyers ---------------------------------------------------------------

def ui_kit_templates():
    """The dialog templates (stretched over the canvas, a dimmed backdrop that takes the clicks
    meant for what lies under it) and the coin that reward bursts fly."""
    def dialog_button(name, x, y, label, colour):
        return ui(name, rect(pos=(x, y), size=(320, 120)), components=[image(colour), {"type": "Button"}],
                  children=[ui("title", rect((0, 0), (1, 1), size=(0, 0)), components=[text(label, 46, style="Bold")])])

    def dialog(name, with_edit):
        kids = [
            ui("panel", rect(size=(880, 660)), components=[image("#FAF3E0")]),
            ui("title", rect(pos=(0, 240), size=(800, 100)), components=[text("Title", 62, "#3B2A10", style="Bold")]),
            ui("message", rect(pos=(0, 90 if with_edit else 50), size=(780, 160 if with_edit else 220)),
               components=[text("Message", 42, "#3B2A10")]),
        ]
        if with_edit:
            kids.append(ui("edit", rect(pos=(0, -60), size=(700, 100)), components=[
                image("#FFFFFF"), {"type": "InputField", "textComponent": {"ref": "edit/text", "component": "Text"}}],
                children=[ui("text", rect((0, 0), (1, 1), size=(-30, 0)), components=[text("", 42, "#222222", "MiddleLeft")])]))
        kids += [dialog_button("btn_ok", -200, -220, "OK", "#43A047"),
                 dialog_button("btn_cancel", 200, -220, "Cancel", "#78909C")]
        return dict(ui(name, rect((0, 0), (1, 1), size=(0, 0)), components=[image("#00000099")], children=kids),
                    type="prefab")

    write("prefabs/dialog", dialog("dialog", False))
    write("prefabs/input_dialog", dialog("input_dialog", True))
    # World-space move (the burst's ends are world positions); it shrinks as it flies.
    write("prefabs/coin", dict(ui("coin", rect(size=(72, 72)), components=[
        image("#FFC107", False),
        {"type": "Actions", "kind": "MoveTo", "duration": 0.8, "isWorldPositon": True},
        {"type": "Actions", "kind": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [0.6, 0.6, 0.6], "duration": 0.8},
    ]), type="prefab"))


ui_kit_templates()


# ---- the game scene --------------------------------------------------------------------------

MAIN = "Canvas/main"


def click(target=MAIN):
    return lambda path: {"type": "Button", "onClick": [
        {"target": {"ref": target}, "message": "onBtnClicked", "arg": {"ref": path}}]}


def button(name, parent_path, t, label, colour, size=40, target=MAIN, children=None, extra=None):
    path = parent_path + "/" + name
    comps = [image(colour), click(target)(path)] + (extra or [])
    kids = [ui("label", rect((0, 0), (1, 1), size=(0, 0)), components=[text(label, size)])]
    return ui(name, t, components=comps, children=kids + (children or []))


def shop_button(name, x, label, colour):
    path = MAIN + "/buttons/" + name
    return button(name, MAIN + "/buttons", rect(pos=(x, 0), size=(310, 230)), "", colour,
                  children=[
                      ui("name", rect(pos=(0, 50), size=(300, 70)), components=[text(label, 46, style="Bold")]),
                      ui("coins", rect(pos=(0, -45), size=(240, 80)), components=[image("#00000055", False)],
                         children=[ui("title", rect((0, 0), (1, 1), size=(0, 0)), components=[text("2", 52, style="Bold")])]),
                  ])


def debug_row(name, y, field_text, button_name, label):
    path = MAIN + "/debug_pannel/" + name
    return ui(name, rect(pos=(0, y), size=(700, 110)), children=[
        ui("edtbox", rect(pos=(-130, 0), size=(400, 90)), components=[
            image("#FFFFFF"),
            {"type": "InputField", "textComponent": {"ref": path + "/edtbox/text", "component": "Text"}}],
           children=[ui("text", rect((0, 0), (1, 1), size=(-20, 0)),
                        components=[text(field_text, 40, "#222222", "MiddleLeft")])]),
        button(button_name, path, rect(pos=(220, 0), size=(220, 90)), label, "#5C6BC0", 36),
    ])


def option_button(name, label_on, label_off, y):
    path = MAIN + "/set_panel/" + name
    return ui(name, rect(pos=(0, y), size=(150, 110)), components=[
        image("#455A64"), click(MAIN + "/set_panel")(path),
        {"type": "Actions", "kind": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [0, 0, 1], "duration": 0.1}],
        children=[ui("yes", rect((0, 0), (1, 1), size=(0, 0)), components=[text(label_on, 30)]),
                  ui("no", rect((0, 0), (1, 1), size=(0, 0)), components=[text(label_off, 30)], active=False)])


def panel(name, title, colour, btn, btn_label, active=False):
    return ui(name, rect((0, 0), (1, 1), size=(0, 0)), active=active, children=[
        ui("title", rect(pos=(0, 250), size=(900, 160)), components=[text(title, 90, colour, style="Bold")]),
        button(btn, MAIN + "/" + name, rect(pos=(0, -20), size=(420, 150)), btn_label, "#43A047", 60),
    ])


canvas = ui("Canvas", rect((0, 0), (0, 0), size=(1080, 1920), pivot=(0, 0)), components=[
    {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
     "matchWidthOrHeight": 0.5},
    {"type": "AudioSource", "playOnAwake": False},
], children=[
    ui("main", rect((0, 0), (1, 1), size=(0, 0)), components=[{
        "type": "VexlornMain",
        "world": {"ref": "World", "component": "Transform"},
        "levelLabel": {"ref": MAIN + "/level_label", "component": "Text"},
        "followCamera": {"ref": "Main Camera", "component": "FollowCamera"},
        "levelCount": 3}], children=[
        ui("level_label", rect((0.5, 1), (0.5, 1), pos=(0, -90), size=(600, 110)),
           components=[text("Level 1", 68, "#FFFFFF", style="Bold")]),
        ui("coins", rect((1, 1), (1, 1), pos=(-180, -90), size=(300, 100)), components=[
            image("#00000066", False), {"type": "CoinsButton"}], children=[
            ui("icon", rect(pos=(-100, 0), size=(70, 70)), components=[image("#FFC107", False)]),
            ui("title", rect(pos=(40, 0), size=(200, 90)), components=[text("0", 58, "#FFFFFF", "MiddleLeft", "Bold")]),
        ]),
        ui("buttons", rect((0.5, 0), (0.5, 0), pos=(0, 190), size=(1020, 240)), children=[
            shop_button("btn_bee", -340, "Bee", "#F9A825"),
            shop_button("btn_nest", 0, "Hole", "#8D6E63"),
            shop_button("btn_flower", 340, "Flower", "#EC407A"),
        ]),
        button("btn_debug", MAIN, rect((0, 1), (0, 1), pos=(80, -90), size=(120, 90)), "DBG", "#00000055", 32),
        ui("debug_pannel", rect((0.5, 1), (0.5, 1), pos=(0, -330), size=(760, 280)), active=False,
           components=[image("#000000AA")], children=[
               debug_row("row_level", 60, "", "btn_go", "Go"),
               debug_row("row_coins", -60, "", "btn_set_coins", "Coins"),
           ]),
        ui("set_panel", rect((0, 1), (0, 1), pos=(90, -230), size=(160, 600), pivot=(0.5, 1)),
           components=[{"type": "SetButtons"}], children=[
               ui("btn_set", rect(pos=(0, 230), size=(130, 110)), components=[
                   image("#37474F"), click(MAIN + "/set_panel")(MAIN + "/set_panel/btn_set")], children=[
                   ui("set", rect((0, 0), (1, 1), size=(0, 0)), components=[text("SET", 34)]),
                   ui("pause", rect((0, 0), (1, 1), size=(0, 0)), components=[text("II", 40)], active=False),
               ]),
               option_button("btn_sound", "Sound", "Muted", 100),
               option_button("btn_shake", "Buzz", "No buzz", -20),
               ui("btn_restart", rect(pos=(0, -140), size=(150, 110)), components=[
                   image("#455A64"), click(MAIN + "/set_panel")(MAIN + "/set_panel/btn_restart"),
                   {"type": "Actions", "kind": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [0, 0, 1],
                    "duration": 0.1}],
                  children=[ui("label", rect((0, 0), (1, 1), size=(0, 0)), components=[text("Restart", 28)])]),
           ]),
        panel("normal", "Vexlorn", "#FFFFFF", "btn_play", "Play", active=True),
        panel("success", "Level complete!", "#FFEB3B", "btn_next", "Next"),
        panel("failed", "Level failed", "#EF5350", "btn_restart", "Retry"),
        ui("loading", rect((0, 0), (1, 1), size=(0, 0)), active=False, components=[
            image("#1B1B1FFF"),
            {"type": "Actions", "kind": "AlphaTo", "alphaFrom": 1, "alphaTo": 0, "duration": 0.6}],
           children=[ui("text", rect(pos=(0, 0), size=(800, 140)), components=[text("Loading...", 72)])]),
    ]),
])

scene = {"type": "scene", "name": "game", "objects": [
    obj("Main Camera", (0, 3.8, -12), rot=(3.81, 0, 0), components=[
        {"type": "Camera", "fieldOfView": 55, "nearClipPlane": 0.3, "farClipPlane": 100,
         "backgroundColor": "#9ED8F5"},
        {"type": "FollowCamera", "distanceAway": 12, "distanceUp": 0.8, "direction": [0, 0, -1],
         "cameraTarget": {"ref": "CameraTarget", "component": "Transform"}},
        {"type": "FluidRenderer"},
        {"type": "AudioListener"}]),
    dict(obj("CameraTarget", (0, 3.0, 0), components=[
        {"type": "CameraTarget", "target": {"ref": "World/focus", "component": "Transform"},
         "smoothx": 0.1, "smoothy": 0.1, "smoothz": 0.1}])),
    obj("World", children=[obj("level_parent"), obj("focus", (0, 3.0, 0))]),
    canvas,
]}
scene["objects"][0]["tag"] = "MainCamera"
write("scenes/game", scene)
