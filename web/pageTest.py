"""Drives the built page (build-web/index.html) in headless Chromium through its debugging
pipe, and checks that every WAV it offers is byte for byte the one the command-line program
writes with the same options, that what it shows matches, and that its check of a recording
reports what romsong --verify reports. Run by web/test."""

import base64
import functools
import http.server
import json
import math
import shlex
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

from chromium import Browser

root = Path(__file__).resolve().parent.parent
program = root / "build" / "romsong"
pageFile = root / "build-web" / "index.html"
screenshots = root / "build-web" / "screenshots"
axeScript = root / "build-web" / "tools" / "node_modules" / "axe-core" / "axe.min.js"


def forgeCrc(data, wanted):
    """Flips bits of bytes 16..23 so that the program's image checksum becomes `wanted`:
    the checksum starts at 0 and has no final step, so it is linear in the image's bits."""
    table = []
    for i in range(256):
        accum = 0
        for _ in range(8):
            accum = (accum >> 1) ^ 0xA0000001 if (i ^ accum) & 1 else accum >> 1
            i >>= 1
        table.append(accum)

    def crc(image):
        value = 0
        for byte in image:
            value = (value >> 8) ^ table[(value ^ byte) & 0xFF]
        return value

    # Gaussian elimination over the bits' checksum contributions.
    basis = {}  # leading bit -> (contribution, set of flipped bit positions)
    for bit in range(16 * 8, 24 * 8):
        flip = bytearray(len(data))
        flip[bit // 8] = 1 << (bit % 8)
        vector, used = crc(flip), {bit}
        while vector:
            top = vector.bit_length() - 1
            if top not in basis:
                basis[top] = (vector, used)
                break
            vector ^= basis[top][0]
            used = used ^ basis[top][1]
    need, flips = crc(data) ^ wanted, set()
    while need:
        vector, used = basis[need.bit_length() - 1]
        need ^= vector
        flips ^= used
    image = bytearray(data)
    for bit in flips:
        image[bit // 8] ^= 1 << (bit % 8)
    assert crc(image) == wanted
    return bytes(image)


def seeded(seed, size):
    return random.Random(seed).randbytes(size)


def zipOf(entries):
    """A zip archive of (path, bytes, deflated) entries, made by Python's own writer."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder, "a.zip")
        with zipfile.ZipFile(path, "w") as archive:
            archive.writestr("games/", "")
            for name, data, deflated in entries:
                archive.writestr(name, data, zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED)
        return path.read_bytes()


images = {
    "r2k.bin": seeded(1, 2048),
    "r4k.bin": seeded(2, 4096),
    "other2k.bin": seeded(3, 2048),
    "r8k.bin": seeded(5, 8192),
    "r64k.bin": seeded(8, 65536),
    "short.bin": seeded(6, 100),
    # A 2K image the program's list of known images names.
    "titled.bin": forgeCrc(seeded(4, 2048), 0x34AE2945),
    "demo.bin": (root / "demo" / "demo.bin").read_bytes(),
    "-a+b.bin": seeded(7, 2048),
}
# 24 images named as a collection names them, and five of realistic long names: together
# longer than the command line's group argument takes.
collection = [f"game_{n:02}.bin" for n in range(1, 25)]
descriptive = [f"a_long_descriptive_game_name_number_{n:02}.bin" for n in range(1, 4)]
longNames = [f"Adventures of the Long Named Cartridge, part {n} (1983).bin" for n in range(1, 6)]
for n, name in enumerate(collection + longNames + descriptive):
    images[name] = seeded(100 + n, 2048 if n % 2 else 4096)
images["a_long_descriptive_game_name_that_is_too_short.bin"] = seeded(12, 100)
images["other8k.bin"] = seeded(14, 8192)
images["notes.txt"] = b"a list of games\n" * 10
images["photo.jpg"] = b"\xff\xd8\xff\xe0" + seeded(13, 3000)
images["games.zip"] = zipOf([("games/r2k.bin", images["r2k.bin"], True), ("r4k.bin", images["r4k.bin"], False)])

defaults = {"device": "c", "speed": "1", "rate": "44100", "channels": "mono", "invert": "normal", "volume": "10"}
# The settings of doc/players.md's table "Which settings for my player", each unlike the
# others and the defaults.
presets = {
    "Phone, 48 kHz board": {"speed": "1", "rate": "48000"},
    "PC": {"speed": "2"},
    "MP3 player, tape": {"speed": "0"},
}
assert len({json.dumps({**defaults, **values}, sort_keys=True) for values in [{}, *presets.values()]}) == len(presets) + 1

two = [["2K", 8, ""], ["2K", 8, ""]]
# name, options set first, steps as a user takes them, the loads shown [scheme, pages,
# title] (none: no WAV), the problem shown (part of the program's message, part of the
# explanation) or None. Steps: ("choose" | "add", names), ("move", row, "up" | "down"),
# ("remove", row), ("undo",), ("drag", from, to, "mouse" | "touch"), ("scheme", name),
# ("preset", name), ("option", name, value).
cases = [
    ("2K, defaults", {}, [("choose", ["r2k.bin"])], [["2K", 8, ""]], None),
    ("4K, Supercharger", {"device": "s"}, [("choose", ["r4k.bin"])], [["4K", 16, ""]], None),
    ("22050 Hz", {"rate": "22050"}, [("choose", ["r4k.bin"])], [["4K", 16, ""]], None),
    ("speed 0", {"speed": "0"}, [("choose", ["r2k.bin"])], [["2K", 8, ""]], None),
    ("speed 4", {"speed": "4"}, [("choose", ["r2k.bin"])], [["2K", 8, ""]], None),
    ("volume 5", {"volume": "5"}, [("choose", ["r4k.bin"])], [["4K", 16, ""]], None),
    ("stereo left, inverted, 48000 Hz", {"channels": "left", "invert": "inverted", "rate": "48000"},
     [("choose", ["r2k.bin"])], [["2K", 8, ""]], None),
    ("balanced stereo, 96000 Hz, speed 0", {"channels": "opposite", "rate": "96000", "speed": "0"},
     [("choose", ["r2k.bin"])], [["2K", 8, ""]], None),
    ("8K, speed 3", {"speed": "3"}, [("choose", ["r8k.bin"])], [["F8", 32, ""]], None),
    # 256 pages, which the program's header block counts modulo 256.
    ("64K, every page sent", {}, [("choose", ["r64k.bin"])], [["MB", 256, ""]], None),
    ("blank pages left out", {"speed": "2", "rate": "22050"}, [("choose", ["demo.bin"])], [["2K", 2, ""]], None),
    ("scheme chosen for the image", {"volume": "8"}, [("choose", ["r8k.bin"]), ("scheme", "E0")],
     [["E0", 32, ""]], None),
    ("a new choice drops the last scheme", {}, [("choose", ["r2k.bin"]), ("scheme", "CV"),
     ("choose", ["other2k.bin"])], [["2K", 8, ""]], None),
    ("one scheme for a group", {}, [("choose", ["r2k.bin", "other2k.bin"]), ("scheme", "CV")],
     [["CV", 8, ""], ["CV", 8, ""]], None),
    ("F8 for a group of two 8K images", {}, [("choose", ["r8k.bin", "other8k.bin"]), ("scheme", "F8")],
     [["F8", 32, ""], ["F8", 32, ""]], None),
    ("an image of another size drops the scheme", {}, [("choose", ["r8k.bin", "other8k.bin"]), ("scheme", "E0"),
     ("add", ["r2k.bin"])], [["F8", 32, ""], ["F8", 32, ""], ["2K", 8, ""]], None),
    ("a name the command line would misread", {}, [("choose", ["-a+b.bin"])], [["2K", 8, ""]], None),
    ("too short", {}, [("choose", ["short.bin"])], None,
     ("romsong: short.bin is 100 bytes", "short.bin (100 bytes) is not a size")),
    ("a text file as an image", {}, [("choose", ["notes.txt"])], None,
     ("Source .bin file must be", "It is a text file, not a cartridge image.")),
    ("a photo as an image", {"device": "s"}, [("choose", ["photo.jpg"])], None,
     ("photo.jpg is 3004 bytes; the Supercharger takes", "It is a JPEG photo, not a cartridge image.")),
    ("Supercharger skips 8K", {"device": "s"}, [("choose", ["r8k.bin"])], None,
     ("Invalid file size for Supercharger, skipping", "r8k.bin (8,192 bytes) is not a size")),
    ("Supercharger skips a group with an 8K image", {"device": "s"}, [("choose", ["r4k.bin", "r8k.bin"])], None,
     ("Invalid file size for Supercharger, skipping", "r8k.bin (8,192 bytes) is not a size")),
    ("multiload group, reordered", {"device": "s"}, [("choose", ["r2k.bin", "other2k.bin", "r4k.bin"]), ("move", 2, "up")],
     [["2K", 8, ""], ["4K", 16, ""], ["2K", 8, ""]], None),
    ("moved to either end", {}, [("choose", ["r2k.bin", "r4k.bin", "other2k.bin"]), ("move", 1, "up"), ("move", 1, "down")],
     [["4K", 16, ""], ["2K", 8, ""], ["2K", 8, ""]], None),
    ("choosing again starts a new group", {}, [("choose", ["r2k.bin"]), ("choose", ["r4k.bin"])], [["4K", 16, ""]], None),
    ("added to the group", {}, [("choose", ["r4k.bin"]), ("add", ["r2k.bin", "other2k.bin"])],
     [["4K", 16, ""]] + two, None),
    ("removed and brought back", {}, [("choose", ["r4k.bin", "r2k.bin", "other2k.bin"]), ("remove", 1), ("undo",)],
     [["4K", 16, ""]] + two, None),
    ("removed", {}, [("choose", ["r4k.bin", "r2k.bin", "other2k.bin"]), ("remove", 0)], two, None),
    ("dragged by mouse", {}, [("choose", ["r4k.bin", "r2k.bin", "other2k.bin"]), ("drag", 0, 2, "mouse")],
     two + [["4K", 16, ""]], None),
    ("dragged by touch", {}, [("choose", ["r2k.bin", "other2k.bin", "r4k.bin"]), ("drag", 2, 0, "touch")],
     [["4K", 16, ""]] + two, None),
    ("24 images", {}, [("choose", collection)], [["4K" if n % 2 == 0 else "2K", 16 if n % 2 == 0 else 8, ""]
                                                  for n in range(24)], None),
    ("five long names", {"speed": "3"}, [("choose", longNames)],
     [["4K" if n % 2 == 0 else "2K", 16 if n % 2 == 0 else 8, ""] for n in range(24, 29)], None),
    ("three long names", {}, [("choose", descriptive)], [["2K", 8, ""], ["4K", 16, ""], ["2K", 8, ""]], None),
    ("a long name too short", {}, [("choose", ["a_long_descriptive_game_name_that_is_too_short.bin"])], None,
     ("Source .bin file must be", "a_long_descriptive_game_name_that_is_too_short.bin (100 bytes) is not a size")),
    ("images from a zip", {}, [("choose", ["games.zip"])], [["2K", 8, ""], ["4K", 16, ""]], None),
] + [(f"preset {name}", {"speed": "4", "rate": "96000"}, [("choose", ["r2k.bin"]), ("preset", name)], [["2K", 8, ""]], None)
     for name in presets] + [
    # Last, so that the screenshot shows a title and the player.
    ("known title", {}, [("choose", ["titled.bin"])], [["CV", 8, "Magicard (CommaVid)"]], None),
]


def wavOf(samples, rate, width=1, code=1):
    """A mono WAV file of the samples (bytes of `width` each): PCM, or floats for code 3."""
    fmt = (code.to_bytes(2, "little") + (1).to_bytes(2, "little") + rate.to_bytes(4, "little") + (rate * width).to_bytes(4, "little")
           + width.to_bytes(2, "little") + (8 * width).to_bytes(2, "little"))
    body = b"WAVEfmt " + len(fmt).to_bytes(4, "little") + fmt + b"data" + len(samples).to_bytes(4, "little") + samples
    return b"RIFF" + len(body).to_bytes(4, "little") + body


def everyThird(wav):
    """The 8-bit mono WAV at a third of its rate: every third sample."""
    rate = int.from_bytes(wav[24:28], "little")
    return wavOf(wav[44::3], rate // 3)


def soxed(wav, *effects, suffix, after=()):
    """The WAV through sox: `effects` are the output's options, `after` its effects."""
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "in.wav").write_bytes(wav)
        subprocess.run(["sox", "-V1", "in.wav", *effects, "out" + suffix, *after], cwd=folder, check=True)
        return Path(folder, "out" + suffix).read_bytes()


def ffmpeged(wav, *codec, suffix):
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "in.wav").write_bytes(wav)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-i", "in.wav", *codec, "out" + suffix], cwd=folder, check=True)
        return Path(folder, "out" + suffix).read_bytes()


def made(image, options):
    """The WAV the program writes of one image with these options."""
    return runProgram(["0"], [images[image]], optionArgs({**defaults, **options}) + ["0"])[2]["0.wav"]


# Recordings to check: name, the recording's bytes (made lazily), the verdict's opening
# words. Each is also checked with romsong --verify, whose report and verdict must agree.
checks = [
    ("r4k.wav", lambda: made("r4k.bin", {}), "Verified: its load would arrive"),
    ("fast.wav", lambda: made("r2k.bin", {"speed": "4", "rate": "22050"}), "Verified"),
    ("noise.wav", lambda: wavOf(bytes(64 + b // 2 for b in seeded(9, 44100)), 44100), "Not verified: there is no load signal"),
    ("loud noise.wav", lambda: wavOf(seeded(9, 44100), 44100), "Not verified: the signal is so loud that its peaks are cut off."),
    ("cut.wav", lambda: made("r4k.bin", {})[:120000], "Not verified: in the load, page 5 of 16, 0:02 into the file: the recording ends inside the load."),
    ("16 kHz.wav", lambda: everyThird(made("r2k.bin", {"speed": "0", "rate": "48000"})), "Verified"),
    ("s16.wav", lambda: soxed(made("r2k.bin", {}), "-b", "16", suffix=".wav"), "Verified"),
    ("22 kHz.flac", lambda: soxed(made("r2k.bin", {"rate": "22050"}), suffix=".flac"), "Verified"),
    # What a phone records: the program reads neither, so only the page's verdict counts.
    ("phone.m4a", lambda: ffmpeged(made("r4k.bin", {}), "-c:a", "aac", "-b:a", "192k", suffix=".m4a"), "Verified"),
    ("phone.webm", lambda: ffmpeged(made("r4k.bin", {}), "-c:a", "libopus", "-b:a", "160k", suffix=".webm"), "Verified"),
    ("picture.wav", lambda: b"\x89PNG\r\n\x1a\n" + bytes(100), "The page could not check picture.wav: it is a PNG picture, not a recording."),
    ("notes.txt", lambda: b"a list of games\n" * 10, "The page could not check notes.txt: it is a text file, not a recording."),
    ("game.bin", lambda: images["r2k.bin"], "The page could not check game.bin: it is the size of a cartridge image, not a recording."),
]


def optionArgs(values):
    args = ["-t" + values["device"], "-f" + values["speed"]]
    rate = values["rate"]
    args += ["-k"] if rate == "22050" else [] if rate == "44100" else ["--rate=" + rate]
    args += [] if values["channels"] == "mono" else ["--stereo=" + values["channels"]]
    args += ["--invert"] if values["invert"] == "inverted" else []
    args += [] if values["volume"] == "10" else ["-v" + values["volume"]]
    return args


def expected(options, steps):
    """The group (names in load order), the option values and the scheme the steps leave."""
    order, values, scheme, removed = [], {**defaults, **options}, "", None
    for step in steps:
        kind = step[0]
        if kind in ("choose", "add"):
            found = [name for each in step[1] for name in (["r2k.bin", "r4k.bin"] if each.endswith(".zip") else [each])]
            order = found if kind == "choose" else order + found
            # A new group, or an image of another size, leaves the scheme to the converter.
            scheme = "" if kind == "choose" or len({len(images[n]) for n in order}) > 1 else scheme
        elif kind == "move":
            to = step[1] - 1 if step[2] == "up" else step[1] + 1
            order.insert(to, order.pop(step[1]))
        elif kind == "drag":
            order.insert(step[2], order.pop(step[1]))
        elif kind == "remove":
            removed = (step[1], order.pop(step[1]))
        elif kind == "undo":
            order.insert(*removed)
        elif kind == "scheme":
            scheme = step[1]
        elif kind == "preset":
            values = {**values, **defaults, **presets[step[1]]}
    return order, values, scheme


def runProgram(names, contents, args):
    """The program's exit status, console text and the files it wrote, for the images
    saved under these names."""
    with tempfile.TemporaryDirectory() as folder:
        for name, data in zip(names, contents):
            Path(folder, name).write_bytes(data)
        run = subprocess.run([str(program), *args], cwd=folder, capture_output=True, text=True)
        written = {p.name: p.read_bytes() for p in Path(folder).iterdir() if p.name not in names}
    return run.returncode, run.stdout + run.stderr, written


def encoded(names):
    return [{"name": n, "base64": base64.b64encode(images[n]).decode()} for n in names]


def drag(browser, start, to, pointer):
    """Drags row `start`'s name by mouse or touch onto row `to`, in small steps."""
    at = browser.evaluate(f"nameCenter({start})")
    x, y, height = at["x"], at["y"], at["rowHeight"]
    end = y + (to - start) * height
    path = [y + (end - y) * i / 8 for i in range(9)]
    if pointer == "mouse":
        browser.call("Input.dispatchMouseEvent", browser.session, type="mousePressed", x=x, y=y, button="left", clickCount=1)
        for each in path:
            browser.call("Input.dispatchMouseEvent", browser.session, type="mouseMoved", x=x, y=each, button="left")
        browser.call("Input.dispatchMouseEvent", browser.session, type="mouseReleased", x=x, y=end, button="left", clickCount=1)
    else:
        browser.call("Input.dispatchTouchEvent", browser.session, type="touchStart", touchPoints=[{"x": x, "y": y}])
        for each in path:
            browser.call("Input.dispatchTouchEvent", browser.session, type="touchMove", touchPoints=[{"x": x, "y": each}])
        browser.call("Input.dispatchTouchEvent", browser.session, type="touchEnd", touchPoints=[])
    browser.evaluate("waitUntilSettled().then(focusedRow)")
    return browser.evaluate("focusedRow()")


def takeSteps(browser, steps, faults):
    """Works the page's controls; a move or drag must leave the focus on the moved image."""
    for step in steps:
        kind = step[0]
        if kind in ("choose", "add"):
            browser.evaluate(f"chooseFiles({json.dumps('pick' if kind == 'choose' else 'add')}, {json.dumps(encoded(step[1]))})")
        elif kind == "move":
            to = step[1] - 1 if step[2] == "up" else step[1] + 1
            focus = browser.evaluate(f"clickInRow({step[1]}, {json.dumps(step[2])})")
            if focus != to:
                faults.append(f"focus after {step}: row {focus}, not {to}")
        elif kind == "drag":
            focus = drag(browser, *step[1:])
            if focus != step[2]:
                faults.append(f"focus after {step}: row {focus}, not {step[2]}")
        elif kind == "remove":
            browser.evaluate(f"clickInRow({step[1]}, 'remove')")
        elif kind == "undo":
            browser.evaluate("clickButton('#undoButton')")
        elif kind == "scheme":
            offered = browser.evaluate(f"chooseScheme({json.dumps(step[1])})")
            faults += schemeMenuFaults(offered, step)
        elif kind == "preset":
            browser.evaluate(f"clickButton({json.dumps('#presets button:nth-child(' + str(list(presets).index(step[1]) + 1) + ')')})")


def schemeMenuFaults(offered, step):
    """The menu offers the converter's choice and every scheme -b takes for the image's
    size: each one the program accepts, and it accepts no other."""
    schemes = ["2K", "CV", "4K", "F8SC", "F8", "FE", "3F", "E0", "FANR", "FA", "F6SC", "F6", "E7", "E7NR", "F4SC", "F4", "MB"]
    size = {"E0": 8192, "F8": 8192, "CV": 2048}[step[1]]
    image = seeded(11, size)
    taken = [s for s in schemes if runProgram(["i.bin"], [image], ["-d0", "-b" + s, "i.bin"])[0] == 0]
    return [] if offered == [""] + taken else [f"scheme menu of a {size}-byte image: {offered}, program takes {taken}"]


def sensibleBreak(text, at):
    """Whether a line may start at `at`: after a space or a hyphen, or before "_", "." or
    "-"."""
    return text[at - 1] in " -/" or text[at] in " _.-"


def layoutFaults(layout, width):
    """The page fits the screen's width, the player bar too, its text is 16 px or larger,
    its controls suit a finger and hold their text, a jump to a load says what it does, and
    every name or message wraps at a sensible point, mid-word only where its line offers
    none."""
    faults = []
    if layout["width"] > width:
        faults.append(f"the page is {layout['width']} px wide on a screen of {width}")
    bar = layout["bar"]
    if bar and (bar["left"] < 0 or bar["right"] > width):
        faults.append(f"the player bar lies at {bar['left']}-{bar['right']} on a screen of {width}")
    for what in ("smallText", "smallControls", "overflowing"):
        if layout[what]:
            faults.append(f"{what}: {layout[what]}")
    for n, jump in enumerate(layout["jumps"]):
        if not re.fullmatch(rf"Play from load {n + 1}, \d+:\d\d", jump):
            faults.append(f"the jump to load {n + 1} says {jump!r}")
    for shown in layout["wrapped"]:
        text, start = shown["text"], 0
        for at in shown["breaks"]:
            line = text[start:at]
            if not sensibleBreak(text, at) and any(sensibleBreak(text, j) for j in range(start + 1, at)):
                faults.append(f"{text!r} breaks mid-word after {line!r}")
            start = at
    return faults


def controlFaults(page, order, values):
    """The preset in effect is marked (the one clicked, or one whose settings were set by
    hand), and the group has one scheme menu, offered when its images are all of one size."""
    faults = []
    marked = [name for name, settings in presets.items() if {**defaults, **settings} == values]
    if page["presetsPressed"] != marked:
        faults.append(f"presets marked: {page['presetsPressed']}, not {marked}")
    sizes = {len(images[n]) for n in order}
    if (page["schemeMenu"] is not None) != (len(sizes) == 1 and sizes <= {2048, 4096, 8192, 12288, 16384, 32768, 65536}):
        faults.append(f"scheme menu {page['schemeMenu']} for images of {[len(images[n]) for n in order]} bytes")
    return faults


def wordFaults(page, order, args, problem):
    """The converter's lines name each image by its own name, as the program prints them
    run on the files under those names (where the command line takes them); a problem is
    explained in plain words, the program's own lines staying under their heading."""
    faults = []
    realGroup = "+".join(order)
    readable = all("+" not in n and not n.startswith("-") for n in order) and len(realGroup) <= 255
    if page["console"] is not None and readable:
        own = runProgram(order, [images[n] for n in order], ["-d0", "--keep-going", "--report", "r.json", *args, realGroup])[1]
        if sorted(page["console"].splitlines()) != sorted(own.splitlines()):
            faults.append(f"the converter's lines: page {page['console']!r}, program {own!r}")
    if problem:
        message, explanation = problem
        shown = page["problem"] or ""
        if message not in (page["console"] or ""):
            faults.append(f"message {message!r}: the converter's lines {page['console']!r}")
        if explanation not in shown:
            faults.append(f"explanation lacks {explanation!r}: {shown!r}")
        if any(word in shown for word in ("ERROR", "romsong:", "@")):
            faults.append(f"the explanation shows the program's words: {shown!r}")
    return faults


def checkCase(browser, case, viewport):
    """The differences between the page and the program for one case, as messages."""
    name, options, steps, loads, problem = case
    faults = []
    browser.evaluate("clickButton('#clear').then(() => chosen.length && clickInRow(0, 'remove'))")
    for option, value in {**defaults, **options}.items():
        browser.evaluate(f"setOption({json.dumps(option)}, {json.dumps(value)})")
    takeSteps(browser, steps, faults)
    order, values, scheme = expected(options, steps)
    page = browser.evaluate("readPage()")
    args = optionArgs(values) + (["-b" + scheme] if scheme else [])
    handed = [str(i) for i in range(len(order))]
    status, _, written = runProgram(handed, [images[n] for n in order], args + ["+".join(handed)])

    def expect(what, seen, wanted):
        if seen != wanted:
            faults.append(f"{what}: page {seen!r}, program {wanted!r}")

    faults += layoutFaults(page["layout"], widths[viewport]) + controlFaults(page, order, values)
    expect("group", page["group"], order)
    realGroup = "+".join(order)
    if loads is not None:
        expect("command line", shlex.split(page["command"] or ""), ["romsong", *args, "./" + realGroup if realGroup.startswith("-") else realGroup])
    # The download keeps the first image's own name, as the program names that image's output
    # (a name with a '+' the command line cannot take: up to its first '.').
    if loads:
        first = order[0]
        alone = "./" + first if first.startswith("-") else first
        wavName = first[:first.index(".")] + ".wav" if "+" in first else \
            next(n for n in runProgram([first], [images[first]], ["-d0", alone])[2] if n.endswith(".wav"))
        expect("WAV name", page["wav"] and page["wav"]["name"], wavName)
    wav = written.get("0.wav")
    if page["wav"] and wav:
        madeBytes = base64.b64decode(page["wav"]["base64"])
        if madeBytes != wav:
            at = next((i for i, (a, b) in enumerate(zip(madeBytes, wav)) if a != b), min(len(madeBytes), len(wav)))
            faults.append(f"WAV bytes differ from offset {at} ({len(madeBytes)} bytes, program {len(wav)})")
        seconds = (len(wav) - 44) / int.from_bytes(wav[28:32], "little")  # data bytes over bytes per second
        expect("load time", page["loadTime"], f"{seconds:.1f} seconds")
        if abs((page["playerSeconds"] or 0) - seconds) > 0.01:
            faults.append(f"the player reads {page['playerSeconds']} seconds of {seconds}")
        expect("out of view after converting", page["inView"], [])
        if not re.fullmatch(r"0:00 of \d+:\d\d", page["positionSays"] or ""):
            faults.append(f"the position slider says {page['positionSays']!r}")
    if len(order) == 1 and order[0] not in page["pickSays"]:
        faults.append(f"the file button says {page['pickSays']!r}")
    expect("loads", page["loads"], loads or [])
    expect("state", page["state"], "done" if loads else "failed")
    faults += wordFaults(page, order, args, problem)
    if not problem:
        expect("problem", page["problem"], None)
        expect("program status", status, 0)
    return [f"{viewport}: {name}: {fault}" for fault in faults]


def checkRecording(browser, check, viewport):
    """The differences between the page's check of a recording and romsong --verify's."""
    name, make, verdict = check
    recording = make()
    page = browser.evaluate(f"runCheck({json.dumps({'name': name, 'base64': base64.b64encode(recording).decode()})})")
    faults = []
    if not page["status"].startswith(verdict):
        faults.append(f"verdict {page['status']!r} does not start {verdict!r}")
    if page["outOfView"]:
        faults.append(f"the verdict is not in view above the player bar: {page['outOfView']}")
    if page["state"] == "failed" and not page["advice"]:
        faults.append(f"no next step after {page['status']!r}")
    if page["json"] is not None and Path(name).suffix not in (".m4a", ".webm"):
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, name).write_bytes(recording)
            run = subprocess.run([str(program), "--verify", name], cwd=folder, capture_output=True, text=True)
            asJson = subprocess.run([str(program), "--verify", "--json", name], cwd=folder, capture_output=True, text=True)
        if page["report"] != run.stdout.rstrip("\n"):
            faults.append(f"report:\n{page['report']}\nromsong --verify:\n{run.stdout}")
        if page["json"] != json.loads(asJson.stdout):
            faults.append(f"JSON:\n{page['json']}\nromsong --verify --json:\n{asJson.stdout}")
        if (run.returncode == 0) != (page["state"] == "verified"):
            faults.append(f"verdict: page {page['state']} ({page['status']}), program status {run.returncode}")
    return [f"{viewport}: check {name}: {fault}" for fault in faults]


def playerFaults(browser, viewport):
    """A signal plays when Play is pressed as soon as it is shown; a three-load group plays
    from a jump to its second load and says which load plays; changing an option while it
    plays says that playing stopped."""
    faults = []
    # The signal is playable as soon as it is shown, before the player has read it.
    atOnce = browser.evaluate(f"playAtOnce({json.dumps(encoded(['r4k.bin']))})")
    if not atOnce["played"]:
        faults.append(f"Play pressed as the signal was shown did not play: {atOnce}")
    browser.evaluate("clickButton('#clear')")
    browser.evaluate(f"chooseFiles('pick', {json.dumps(encoded(['r2k.bin', 'r4k.bin', 'other2k.bin']))})")
    playing = browser.evaluate("playFromLoad(1)")
    if not playing["playing"] or playing["nowPlaying"] != "load 2 of 3" or playing["lockScreen"] != "r2k.wav":
        faults.append(f"playing from load 2: {playing}")
    browser.evaluate("setOption('speed', '2')")
    after = browser.evaluate("readPage(false)")
    if "playing stopped" not in after["playNote"] or after["playButton"] != "Play":
        faults.append(f"no word that playing stopped: {after['playNote']!r}, the button reads {after['playButton']!r}")
    browser.evaluate("setOption('speed', '1')")
    return [f"{viewport}: player: {fault}" for fault in faults]


def choiceFaults(browser):
    """The page offers the rates and stereo forms the program takes, as its refusal of
    another value lists them; "mono" is the page's word for giving no --stereo."""
    faults = []
    for option, row, implied in (("rate", "rate", []), ("stereo", "channels", ["mono"])):
        said = runProgram([], [], [f"--{option}=none", "x.bin"])[1]
        takes = re.search(r"takes one of ([^\n]*), not", said)
        offered = browser.evaluate(f"[...document.getElementById('options').elements.{row}].map((radio) => radio.value)")
        if not takes or sorted(offered) != sorted(takes.group(1).split(", ") + implied):
            faults.append(f"{row} choices: page {offered}, program: {said!r}")
    return faults


def openPage(browser, url):
    """Navigates to `url` and waits until the page has loaded, with the test driver in it."""
    browser.call("Page.navigate", browser.session, url=url)
    while browser.evaluate("location.href") != url:
        time.sleep(0.05)
    browser.evaluate("new Promise((done) => document.readyState === 'complete' ? done()"
                     " : addEventListener('load', done))")
    browser.evaluate((root / "web" / "testDriver.js").read_text())


def hostedFaults(browser):
    """From a host the page is installable (its manifest and icons read without a fault),
    keeps itself through its service worker, and after the host is gone still opens and
    converts, with the options of the last visit."""
    faults = []
    server, url = served(pageFile.parent)
    try:
        openPage(browser, url)
        manifest = browser.call("Page.getAppManifest", browser.session)
        if manifest.get("errors") or not manifest.get("data"):
            faults.append(f"manifest: {manifest.get('errors') or 'none found'}")
        installable = browser.call("Page.getInstallabilityErrors", browser.session)["installabilityErrors"]
        if installable:
            faults.append(f"not installable: {installable}")
        # A guard against a worker that never starts, not a measure of speed.
        if not browser.evaluate("Promise.race([navigator.serviceWorker.ready.then(() => true),"
                                " new Promise((done) => setTimeout(() => done(false), 20000))])"):
            faults.append("no service worker started")
        browser.evaluate("setOption('speed', '3')")
    finally:
        server.shutdown()
        server.server_close()
    browser.call("Page.navigate", browser.session, url=url)
    time.sleep(0.5)
    if browser.evaluate("typeof chosen === 'undefined' || !navigator.serviceWorker.controller"):
        return [f"hosted: {fault}" for fault in faults + ["offline, the page was not served by its service worker"]]
    openPage(browser, url)
    if browser.evaluate("document.getElementById('options').elements.speed.value") != "3":
        faults.append("the speed chosen on the last visit was not remembered")
    browser.evaluate(f"chooseFiles('pick', {json.dumps(encoded(['r2k.bin']))})")
    page = browser.evaluate("readPage(false)")
    if page["state"] != "done":
        faults.append(f"offline, nothing was converted: {page['problem']}")
    browser.evaluate("setOption('speed', '1')")
    return [f"hosted: {fault}" for fault in faults]


def served(directory):
    """A local web server of `directory`, in a thread of its own: (server, its URL)."""
    handler = functools.partial(QuietHandler, directory=str(directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def throttle(browser, on):
    """A slow link (300 ms, 1.6 Mbit/s) and a CPU 4 times slower, or neither."""
    session = browser.session
    browser.call("Network.enable", session)
    browser.call("Network.setCacheDisabled", session, cacheDisabled=on)
    browser.call("Network.emulateNetworkConditions", session, offline=False, latency=300 if on else 0,
                 downloadThroughput=200_000 if on else -1, uploadThroughput=50_000 if on else -1)
    browser.call("Emulation.setCPUThrottlingRate", session, rate=4 if on else 1)


def axeViolations(browser, state):
    """What axe-core finds against the page as it is, in the light and the dark theme."""
    if browser.evaluate("typeof axe === 'undefined'"):
        browser.evaluate(axeScript.read_text())
    found, backgrounds = [], []
    for scheme in ("light", "dark"):
        browser.call("Emulation.setEmulatedMedia", browser.session, features=[{"name": "prefers-color-scheme", "value": scheme}])
        backgrounds.append(browser.evaluate("getComputedStyle(document.querySelector('section')).backgroundColor"))
        violations = browser.evaluate("axe.run(document, { resultTypes: ['violations'] }).then((result) => result.violations"
                                      ".map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`))")
        found += [f"axe, {state}, {scheme}: {violation}" for violation in violations]
    browser.call("Emulation.setEmulatedMedia", browser.session, features=[])
    # The dark theme is dark: its cards' channels sum to less than a quarter of white's.
    if sum(map(int, re.findall(r"\d+", backgrounds[1])[:3])) > 3 * 255 / 4:
        found.append(f"{state}: the dark theme's cards are {backgrounds[1]}")
    return found


def auditFaults(browser, viewport):
    """The page first drawn moves nothing as its scripts arrive on a slow link (layout
    shift under 0.1), has a description, and axe-core finds nothing against it on a first
    visit, converted, with a check's verdict and with a problem, in either theme."""
    server, url = served(pageFile.parent)
    faults = []
    browser.call("Page.enable", browser.session)
    shifts = browser.call("Page.addScriptToEvaluateOnNewDocument", browser.session, source="""
      window.layoutShift = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.layoutShift += entry.value;
      }).observe({ type: "layout-shift", buffered: true });""")["identifier"]
    try:
        throttle(browser, True)
        openPage(browser, url)
        time.sleep(1)
        shift = browser.evaluate("layoutShift")
        if shift >= 0.1:
            faults.append(f"layout shift {shift:.3f} as the page loads")
    finally:
        throttle(browser, False)
        browser.call("Page.removeScriptToEvaluateOnNewDocument", browser.session, identifier=shifts)
        server.shutdown()
        server.server_close()
    if not browser.evaluate("document.querySelector('meta[name=description]')?.content"):
        faults.append("no meta description")
    faults += axeViolations(browser, "first visit")
    browser.evaluate(f"chooseFiles('pick', {json.dumps(encoded(['r2k.bin']))})")
    faults += axeViolations(browser, "converted")
    check = json.dumps({"name": "r4k.wav", "base64": base64.b64encode(made("r4k.bin", {})).decode()})
    browser.evaluate(f"runCheck({check})")
    faults += axeViolations(browser, "checked")
    browser.evaluate(f"chooseFiles('pick', {json.dumps(encoded(['short.bin']))})")
    faults += axeViolations(browser, "error")
    openPage(browser, pageFile.as_uri())
    return [f"{viewport}: audits: {fault}" for fault in faults]


def slowLinkFaults(browser, viewport):
    """On a slow link and a slower CPU, an image chosen before the page's scripts have
    arrived is kept, the page says so, and it is converted once they are in: the WAV is
    the program's."""
    server, url = served(pageFile.parent)
    session = browser.session
    faults = []
    try:
        throttle(browser, True)
        browser.call("Page.navigate", session, url=url)
        while not browser.evaluate(f"location.href === {json.dumps(url)} && document.readyState !== 'loading'"):
            time.sleep(0.02)
        file = encoded(["r2k.bin"])[0]
        early = browser.evaluate(f"""(() => {{
          const early = typeof takeFiles === "undefined";
          const transfer = new DataTransfer();
          transfer.items.add(new File([Uint8Array.from(atob({json.dumps(file["base64"])}), (c) => c.charCodeAt(0))], "r2k.bin"));
          const pick = document.getElementById("pick");
          pick.files = transfer.files;
          pick.dispatchEvent(new Event("change", {{ bubbles: true }}));
          return {{ early, status: document.getElementById("status").textContent }};
        }})()""")
        if not early["early"]:
            faults.append("the scripts had arrived before the file was chosen: the link is not slow enough")
        if not early["status"].startswith("Loading"):
            faults.append(f"while the scripts load the page says {early['status']!r}")
        browser.evaluate("new Promise((done) => document.readyState === 'complete' ? done() : addEventListener('load', done))")
        browser.evaluate((root / "web" / "testDriver.js").read_text())
        browser.evaluate("waitUntilSettled()")
        page = browser.evaluate("readPage()")
        if not page["wav"] or base64.b64decode(page["wav"]["base64"]) != made("r2k.bin", {}):
            faults.append(f"the image chosen early was not converted to the program's WAV: {page['state']}, {page['problem']}")
    finally:
        throttle(browser, False)
        server.shutdown()
        server.server_close()
    openPage(browser, pageFile.as_uri())
    return [f"{viewport}: slow link: {fault}" for fault in faults]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def listenFaults(browser, viewport, tap="script processor"):
    """Listening through the microphone (Chromium's fake one, which plays the WAV of a
    group of two 2K images once, then falls silent) shows each load, its pages and its
    verdict as they arrive, stops by itself once the signal has ended, and gives the report
    and verdict romsong --verify gives of a file of the samples heard; from a file page the
    samples come from a script processor, from a served one from an audio worklet."""
    page = browser.evaluate("listenFor(40)")
    if page.get("json") is None:
        return [f"{viewport}: listen ({tap}): no verdict: {page['status']!r}, {page['listenStatus']!r}"]
    faults = []
    if page["tap"] != tap:
        faults.append(f"the samples came from a {page['tap']}, not a {tap}")
    said = page["said"]
    # Each load is seen arriving, page by page, before its verdict, the second after the first.
    arriving = [next((i for i, line in enumerate(said) if re.search(pattern, line)), None) for pattern in (
        r"load 1: [1-7] of 8 pages so far", r"load 1 verified: 8 of 8 pages right",
        r"load 1 verified: 8 of 8 pages right; load 2: [1-7] of 8 pages so far", r"load 2 verified: 8 of 8 pages right")]
    if None in arriving or arriving != sorted(arriving):
        faults.append(f"the loads were not shown arriving page by page: {said}")
    # A screen reader hears each load's verdict once, as it ends.
    if page["announced"] != ["load 1 verified: 8 of 8 pages right.", "load 2 verified: 8 of 8 pages right."]:
        faults.append(f"announced {page['announced']}")
    if not page["byItself"]:
        faults.append(f"listening went on after the signal ended: {said[-3:]}")
    # The program's own signal at its full scale is good, and the silence after its loads is
    # no level to raise.
    if "clipping: turn the player down a little" in page["levels"] or "level good" not in page["levels"]:
        faults.append(f"the meter said {page['levels']}")
    if any("verified" in line and "too quiet" in line for line in said):
        faults.append(f"the silence after a verified load was called too quiet: {said}")
    if not page["status"].startswith("Verified: all 2 loads would arrive"):
        faults.append(f"verdict {page['status']!r}")
    if page["outOfView"]:
        faults.append(f"the verdict is not in view above the player bar: {page['outOfView']}")
    # The program's signal at its own full scale is good, as a phone plays it at 48 kHz too;
    # turned up past full scale it clips.
    own = made("r4k.bin", {})
    at48 = soxed(own, "-e", "floating-point", "-b", "32", "-r", "48000", suffix=".wav")
    loud = soxed(own, "-b", "16", suffix=".wav", after=["vol", "1.5"])
    for what, wav, rate, wanted in (("the program's WAV", own, 44100, ["good"]),
                                    ("the program's WAV at 48 kHz", at48, 48000, ["good"]),
                                    ("the program's WAV turned up", loud, 44100, ["clipping"])):
        recording = json.dumps({"name": "x.wav", "base64": base64.b64encode(wav).decode()})
        levels = browser.evaluate(f"meterLevels({recording}, {rate})")
        if levels != wanted:
            faults.append(f"the meter calls {what} {levels}, not {wanted}")
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "the input").write_bytes(wavOf(base64.b64decode(page["samples"]), int(page["sampleRate"]), 4, 3))
        run = subprocess.run([str(program), "--verify", "the input"], cwd=folder, capture_output=True, text=True)
        asJson = subprocess.run([str(program), "--verify", "--json", "the input"], cwd=folder, capture_output=True, text=True)
    if page["report"] != run.stdout.rstrip("\n"):
        faults.append(f"report:\n{page['report']}\nromsong --verify of the samples heard:\n{run.stdout}")
    if page["json"] != json.loads(asJson.stdout):
        faults.append(f"JSON:\n{page['json']}\nromsong --verify --json of the samples heard:\n{asJson.stdout}")
    return [f"{viewport}: listen ({tap}): {fault}" for fault in faults]


def repeatFaults(browser, viewport):
    """A player set to repeat plays the group once more: Listen stops as the first load
    comes again, with the verdict and report romsong --verify gives of the group played
    once."""
    once = runProgram(["a.bin", "b.bin"], [images["r2k.bin"], images["other2k.bin"]],
                      optionArgs(defaults) + ["-oheard.wav", "a.bin+b.bin"])[2]["heard.wav"]
    twice = wavOf(once[44:] * 2 + bytes([128]) * 44100, 44100)
    page = browser.evaluate(f"listenToFile({json.dumps({'name': 'twice.wav', 'base64': base64.b64encode(twice).decode()})})")
    faults = []
    if not page["byItself"] or page["announced"] != ["load 1 verified: 8 of 8 pages right.", "load 2 verified: 8 of 8 pages right."]:
        faults.append(f"stopped by itself: {page['byItself']}, announced {page['announced']}")
    if not page["status"].startswith("Verified: all 2 loads would arrive"):
        faults.append(f"verdict {page['status']!r}")
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "the input").write_bytes(once)
        asJson = subprocess.run([str(program), "--verify", "--json", "the input"], cwd=folder, capture_output=True, text=True)
        run = subprocess.run([str(program), "--verify", "the input"], cwd=folder, capture_output=True, text=True)
    if page["report"] != run.stdout.rstrip("\n"):
        faults.append(f"report:\n{page['report']}\nromsong --verify of the group played once:\n{run.stdout}")
    # ... but for the length heard, which runs into the repeat.
    wanted = json.loads(asJson.stdout)
    wanted["files"][0]["seconds"] = page["json"]["files"][0]["seconds"]
    if page["json"] != wanted:
        differ = {key: (page["json"]["files"][0].get(key), value) for key, value in wanted["files"][0].items()
                  if page["json"]["files"][0].get(key) != value}
        faults.append(f"JSON unlike romsong --verify --json of the group played once: {differ or page['json']}")
    return [f"{viewport}: repeat: {fault}" for fault in faults]


def hostedListenFaults(browser, viewport):
    """Listen on the page served from a host, as an installed page is: the same as from a
    file, through an audio worklet."""
    server, url = served(pageFile.parent)
    try:
        openPage(browser, url)
        return listenFaults(browser, viewport, "worklet")
    finally:
        server.shutdown()
        server.server_close()
        openPage(browser, pageFile.as_uri())


def fakeMicrophone(wav):
    """Flags for a browser whose microphone plays the WAV once each time the page listens."""
    return ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
            f"--use-file-for-fake-audio-capture={wav}%noloop"]


def loadDriver(browser):
    """Waits for the page to load (the target may still show the blank page it starts
    with) and gives it the test's driver."""
    while browser.evaluate("location.href") != pageFile.as_uri():
        time.sleep(0.05)
    browser.evaluate("new Promise((done) => document.readyState === 'complete' ? done()"
                     " : addEventListener('load', done))")
    browser.evaluate((root / "web" / "testDriver.js").read_text())


def chainFaults(browser, profile):
    """"Test my player" offers the program's chain test, byte for byte; a second browser
    whose fake microphone plays it shows the verifier's table, and the table's button sets
    the speed it recommends."""
    faults = []
    offered = base64.b64decode(browser.evaluate("makeChainTest()"))
    wanted = runProgram([], [], ["-d0", "--chain-test"])[2]["chain.wav"]
    if offered != wanted:
        faults.append(f"the test offered ({len(offered)} bytes) is not romsong --chain-test's ({len(wanted)} bytes)")
    played = Path(profile, "chain.wav")
    played.write_bytes(wanted)
    # Listening runs in real time: a machine loaded by other work can starve the fake
    # microphone, and a load lose samples. A fault of the page fails a second try too.
    for attempt in range(2):
        listener = Browser(pageFile.as_uri(), Path(profile, f"chain{attempt}"), fakeMicrophone(played))
        try:
            loadDriver(listener)
            page = listener.evaluate("listenToChainTest(60)")
        finally:
            listener.close()
        found = heardChainFaults(page)
        if not found:
            break
        print(f"again chain test: {found}", flush=True)
    return [f"chain test: {fault}" for fault in faults + found]


def heardChainFaults(page):
    """The table shown is the verifier's, row by row, and the test heard whole verified at
    every setting, -f4 recommended and set by the button."""
    chain = page["json"]["files"][0].get("chain") if page["json"] else None
    if not page["shown"] or not chain:
        return [f"no table shown for the chain test heard: {page}"]
    faults = []
    states = {(True, True, False): "verified", (True, True, True): "verified, marginal"}
    # the page rounds a half up, as Math.round does, where Python's round takes it to even
    shown = [[s["options"], "not found" if not s["found"] else states.get((s["found"], s["verified"], s["marginal"]),
              "not verified"), "" if s["margin"] is None else f"{math.floor(s['margin'] + 0.5)} %", s["cause"] or ""]
             for s in chain["settings"]]
    if page["rows"] != shown:
        faults.append(f"the table shows {page['rows']}, the JSON {chain['settings']}")
    if page["summary"] != chain["summary"]:
        faults.append(f"summary {page['summary']!r}, the JSON {chain['summary']!r}")
    if [row[1] for row in page["rows"]] != ["verified"] * 7 or not page["summary"].startswith("use -f4: its load verified at"):
        faults.append(f"the test heard whole did not verify at every setting: {page['rows']}, {page['summary']!r}")
    if page["use"] != "Use -f4" or page["speed"] != "4":
        faults.append(f"the button {page['use']!r} set the speed to {page['speed']}")
    return faults


# A phone's screen, a larger phone's and a desktop window.
viewports = [("phone 360x740", 360, 740, True), ("phone 412x915", 412, 915, True), ("desktop 1280x800", 1280, 800, False)]
widths = {viewport: width for viewport, width, _, _ in viewports}


def main():
    # Each viewport may run in a process of its own (web/test runs them side by side); the
    # checks that need no particular screen run with the desktop window, the last.
    chosen = [viewports[int(index)] for index in sys.argv[1:]] or viewports
    shared = viewports[-1] in chosen
    screenshots.mkdir(parents=True, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="romsong-chromium-")
    # The fake microphone plays this recording once each time the page starts listening: the
    # WAV of a group of two images ...
    heard = Path(profile, "heard.wav")
    played = runProgram(["a.bin", "b.bin"], [images["r2k.bin"], images["other2k.bin"]],
                        optionArgs(defaults) + ["-oheard.wav", "a.bin+b.bin"])[2]["heard.wav"]
    # ... and then 6 s of silence, as a player that has stopped (after its file Chromium's
    # device repeats the last samples it gave).
    heard.write_bytes(wavOf(played[44:] + bytes([128]) * 6 * 44100, 44100))
    browser = Browser(pageFile.as_uri(), profile, ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
                                                    f"--use-file-for-fake-audio-capture={heard}%noloop"])
    faults, ran, failed = [], 0, 0
    try:
        loadDriver(browser)
        if shared:
            faults += choiceFaults(browser)
            untied = browser.evaluate("untiedHelp()")
            if untied:
                faults.append(f"options without their help text: {untied}")
            # This browser runs the converter's WebAssembly, vector instructions and all.
            if not browser.evaluate("document.getElementById('noWasm').hidden"):
                faults.append("the page says this browser cannot run the converter")
        for viewport, width, height, mobile in chosen:
            browser.call("Emulation.setDeviceMetricsOverride", browser.session, width=width, height=height,
                         deviceScaleFactor=1, mobile=mobile)
            browser.call("Emulation.setTouchEmulationEnabled", browser.session, enabled=True, maxTouchPoints=2)
            # Those that serve the page first: they open it anew, the rest leave the screenshot its state.
            tests = [("slow link", lambda: slowLinkFaults(browser, viewport)), ("audits", lambda: auditFaults(browser, viewport)),
                     ("listen, served", lambda: hostedListenFaults(browser, viewport))]
            tests += [(case[0], lambda case=case: checkCase(browser, case, viewport)) for case in cases]
            tests += [("check " + check[0], lambda check=check: checkRecording(browser, check, viewport)) for check in checks]
            tests += [("player", lambda: playerFaults(browser, viewport)), ("listen", lambda: listenFaults(browser, viewport)),
                      ("listen, a player set to repeat", lambda: repeatFaults(browser, viewport))]
            for title, test in tests:
                found = test()
                # Listening runs in real time: a machine loaded by other work can starve the fake
                # microphone or the page's audio callback, and samples are lost. A fault of the
                # page fails a second try too.
                if found and title.startswith("listen"):
                    print(f"again {viewport}: {title}: {found}", flush=True)
                    found = test()
                print(("FAIL " if found else "ok   ") + f"{viewport}: {title}", flush=True)
                faults += found
                ran += 1
                failed += bool(found)
            browser.evaluate("scrollTo(0, 0)")
            browser.screenshot(screenshots / f"{viewport.replace(' ', '-')}.png")
        if shared:
            size = browser.call("Page.getLayoutMetrics", browser.session)["cssContentSize"]
            browser.screenshot(screenshots / "page-full.png", captureBeyondViewport=True,
                               clip={"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1})
            found = hostedFaults(browser)
            print(("FAIL " if found else "ok   ") + "hosted and offline", flush=True)
            faults += found
            ran += 1
            failed += bool(found)
            found = chainFaults(browser, profile)
            print(("FAIL " if found else "ok   ") + "chain test", flush=True)
            faults += found
            ran += 1
            failed += bool(found)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    for fault in faults:
        print("FAIL:", fault)
    print(f"{ran - failed} passed, {failed} failed; screenshots in {screenshots}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
