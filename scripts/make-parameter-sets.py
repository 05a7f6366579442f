#!/usr/bin/env python3
"""Writes the predefined parameter sets of data/defaults from the machine
descriptions below and the macro files of data/macros.

Each set is a complete machine: axes with resolution, speeds, accelerations
and travel, jog speeds, a tool table, work offsets, default hot keys and the
macros. Run it after changing a description or a macro and commit the result;
a test imports every set and checks that it gives a machine ready to run."""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MACROS = os.path.join(ROOT, "data", "macros")
OUT = os.path.join(ROOT, "data", "defaults")

# Key codes of the toolkit and the hot-key actions they start.
WXK_ESCAPE, WXK_LEFT, WXK_UP, WXK_RIGHT, WXK_DOWN = 27, 314, 315, 316, 317
WXK_PAGEUP, WXK_PAGEDOWN, WXK_F6 = 366, 367, 345
HOTKEYS = [  # action number, key text, key code
    (0, "Right", WXK_RIGHT),  # Jog X+
    (1, "Left", WXK_LEFT),  # Jog X-
    (2, "Up", WXK_UP),  # Jog Y+
    (3, "Down", WXK_DOWN),  # Jog Y-
    (4, "PageUp", WXK_PAGEUP),  # Jog Z+
    (5, "PageDown", WXK_PAGEDOWN),  # Jog Z-
    (58, "F6", WXK_F6),  # Open MDI
    (97, "Esc", WXK_ESCAPE),  # Stop program
]


def axis(name, resolution, vmax, vref, acc, lo, hi, home_mode, home=0.0, rotary=False):
    return dict(name=name, Resolution=resolution, MaxVelocity=vmax, RefVelocity=vref,
                StopAcceler=2 * acc, WorkAcceler=acc, MaxJumpVel=vmax / 20,
                MinPosition=lo, MaxPosition=hi, HomePosition=home, HomeSwitchMode=home_mode,
                RefTolerance=0.5, rotary=rotary)


MILL_AXES = [
    # 400 steps/mm: 200-step motor, 8 microsteps, 4 mm screw pitch.
    axis("X", 400, 60, 15, 500, 0, 600, 1),
    axis("Y", 400, 60, 15, 500, 0, 400, 1),
    axis("Z", 800, 30, 8, 300, -120, 0, 2),
]
# Tool types of the tool table: 1 end mill, 2 drill, 3 ball nose, 4 V-tip, 15 beam / jet.
END_MILL, DRILL, BALL_NOSE, V_TIP, BEAM = 1, 2, 3, 4, 15
MILL_TOOLS = [  # number, name, type, diameter, length, spindle speed, feed
    (1, "End mill 6 mm, 2 flutes", END_MILL, 6, 40, 18000, 900),
    (2, "End mill 3 mm, 2 flutes", END_MILL, 3, 35, 20000, 600),
    (3, "Ball nose 4 mm", BALL_NOSE, 4, 38, 20000, 700),
    (4, "Engraving cutter 60 deg", V_TIP, 0.2, 30, 24000, 400),
    (5, "Drill 5 mm", DRILL, 5, 45, 6000, 150),
]
PLASMA_TOOLS = [  # number, name, kerf, material height, pierce height, pierce delay s, current A, feed
    (1, "Mild steel 3 mm, 45 A", 1.5, 3, 3.8, 0.4, 45, 2800),
    (2, "Mild steel 6 mm, 65 A", 1.8, 6, 4.0, 0.8, 65, 1900),
    (3, "Stainless 2 mm, 45 A", 1.4, 2, 3.5, 0.3, 45, 3000),
]

SETS = [
    {
        "file": "Mill/Mill 3-axis.ini",
        "general": dict(MachineType=0, MachineDescr="Desktop mill 600 x 400, 3 axes", DisplayF=1, DisplayS=1,
                        DefaultFeed=600, DefaultRPM=12000, MinS=3000, MaxS=24000, SpindleDelay=2,
                        ToolChangeMode=0, RetractZ=1, SpindleOff=1, CoolantOff=1, SaveJogSettings=1,
                        ModalG53=2),
        "axes": MILL_AXES,
        "safeZ": 10,
        "tools": "mill",
        "offsets": {"G54": (100, 100, -60), "G55": (300, 100, -60)},
    },
    {
        "file": "Mill/Mill 4-axis with rotary A.ini",
        "general": dict(MachineType=0, MachineDescr="Desktop mill 600 x 400 with rotary axis A", DisplayF=1,
                        DisplayS=1, DefaultFeed=600, DefaultRPM=12000, MinS=3000, MaxS=24000, SpindleDelay=2,
                        ToolChangeMode=0, RetractZ=1, SpindleOff=1, CoolantOff=1, DefaultRotDia=50,
                        SaveJogSettings=1,
                        ModalG53=2),
        # A: 200-step motor, 8 microsteps, 6:1 belt: 26.67 steps per degree.
        "axes": MILL_AXES + [axis("A", 26.6667, 90, 20, 360, -36000, 36000, 0, rotary=True)],
        "safeZ": 10,
        "tools": "mill",
        "offsets": {"G54": (100, 200, -40, 0), "G55": (300, 200, -40, 0)},
    },
    {
        "file": "Plasma/Plasma cutter with torch height control.ini",
        "general": dict(MachineType=5, MachineDescr="Plasma table 1500 x 3000 with torch height control",
                        DisplayF=1, DisplayS=0, DefaultFeed=2500, ToolChangeMode=2, ThcGain=10, ThcDivider=50,
                        ThcMinVolt=80, ThcMaxVolt=160, ThcUseLimits=1, ThcDeadband=2, ThcJogSpeed=20,
                        ThcAutoMode=1, SpindleOff=1, CoolantOff=1, SaveJogSettings=1,
                        ModalG53=2),
        "axes": [
            axis("X", 160, 250, 30, 1500, 0, 1500, 1),
            axis("Y", 160, 250, 30, 1500, 0, 3000, 1),
            axis("Z", 400, 50, 10, 500, -90, 0, 2),
        ],
        "safeZ": 20,
        "tools": "plasma",
        "offsets": {"G54": (20, 20, -80)},
    },
]

JOG_SPEEDS = [3000, 1000, 300, 100, 20]  # mm/min
JOG_STEPS = [10, 1, 0.1, 0.01, 0]


def num(v):
    if isinstance(v, float):
        text = ("%.4f" % v).rstrip("0").rstrip(".")
        return text if text not in ("", "-0") else "0"
    return str(v)


def key(stem, index):
    return "%s_%02d" % (stem, index)


def machine_section(s):
    lines = ["[MachineParameters]"]
    for k, v in s["general"].items():
        lines.append("%s=%s" % (k, num(v)))
    names = [a["name"] for a in s["axes"]]
    for slot in range(9):
        lines.append("Axis#%d=%s" % (slot, names[slot] if slot < len(names) else "0"))
    channel_of = {"X": 0, "Y": 1, "Z": 2, "A": 3}
    for a in s["axes"]:
        c = channel_of[a["name"]]
        for k in ("Resolution", "MaxVelocity", "RefVelocity", "StopAcceler", "WorkAcceler", "MaxJumpVel",
                  "MinPosition", "MaxPosition", "HomePosition", "RefTolerance"):
            lines.append("%s=%s" % (key(k, c), num(float(a[k]))))
        lines.append("%s=1" % key("DisplayAxis", c))
        lines.append("%s=1" % key("HandwheelAxis", c))
        lines.append("%s=%d" % (key("HomeSwitchMode", c), a["HomeSwitchMode"]))
        # The rotary axis keeps its angle: homing it is left to the operator.
        lines.append("%s=%d" % (key("HomeExclude", c), 1 if a["rotary"] else 0))
    for i, (speed, step) in enumerate(zip(JOG_SPEEDS, JOG_STEPS)):
        lines.append("%s=%s" % (key("JogSpeed", i), num(float(speed))))
        lines.append("%s=%s" % (key("JogStep", i), num(float(step))))
    lines.append("SafeZLevel=%s" % num(float(s["safeZ"])))
    return lines


def offsets_section(s):
    lines = ["[Offsets]"]
    for name, values in s["offsets"].items():
        for c, v in enumerate(values):
            lines.append("%s=%s" % (key("Offset" + name, c), num(float(v))))
    return lines


def tools_section(s):
    lines = ["[ToolList]", "rawTexts=1"]
    tools = MILL_TOOLS if s["tools"] == "mill" else PLASMA_TOOLS
    lines.append("numTools=%d" % len(tools))
    for i, t in enumerate(tools):
        if s["tools"] == "mill":
            n, name, kind, dia, length, rpm, feed = t
            fields = dict(dia1=dia, len1=length, defaultS=rpm, defaultF=feed, maxRpm=24000)
        else:
            n, name, kerf, height, pierce, delay, current, feed = t
            kind = BEAM
            fields = dict(dia1=kerf, dia2=height, len1=pierce, len2=delay, defaultS=current, defaultF=feed)
        lines.append("%s=%d" % (key("numT", i), n))
        lines.append("%s=%d" % (key("numP", i), n))
        lines.append("%s=%d" % (key("type", i), kind))
        for k, v in fields.items():
            lines.append("%s=%s" % (key(k, i), num(float(v))))
        lines.append("%s=%s" % (key("name", i), name))
    return lines


def hotkeys_section():
    lines = ["[Hotkeys]", "HK_File_Version=3"]
    for n, (action, text, code) in enumerate(HOTKEYS):
        lines += ["%s=%d" % (key("HK_Actnum", n), action), "%s=1" % key("HK_Type", n),
                  "%s=%s" % (key("HK_Char", n), text), "%s=%d" % (key("HK_Code", n), code),
                  "%s=0" % key("HK_Mod", n)]
    return lines


def macro_sections():
    lines = []
    first = True
    for name in sorted(os.listdir(MACROS)):
        with open(os.path.join(MACROS, name), encoding="utf-8") as f:
            body = f.read().splitlines()
        lines.append("[Macros]")
        if first:
            lines.append("ClearDirectory=1")
            first = False
        lines += ["Filename=" + name, "NumLines=%d" % len(body)] + body
    return lines


def main():
    for s in SETS:
        lines = ["; Predefined parameter set: " + s["general"]["MachineDescr"]]
        lines += machine_section(s) + offsets_section(s) + tools_section(s) + hotkeys_section() + macro_sections()
        path = os.path.join(OUT, s["file"])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
        print(path)


if __name__ == "__main__":
    main()
