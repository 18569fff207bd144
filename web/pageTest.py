"""Drives the built page (build-web/index.html) in headless Chromium through its debugging
pipe, and checks that every WAV it offers is byte for byte the one the command-line program
writes with the same options, that what it shows matches, and that its check of a recording
reports what romsong --verify reports. Run by web/test."""

import base64
import json
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from chromium import Browser

root = Path(__file__).resolve().parent.parent
program = root / "build" / "romsong"
pageFile = root / "build-web" / "index.html"
screenshots = root / "build-web" / "screenshots"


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

defaults = {"device": "c", "speed": "1", "rate": "44100", "channels": "mono", "invert": "normal", "volume": "10",
            "scheme": ""}

# name, images in the order chosen, moves [index, direction], options, the loads shown
# [scheme, pages, title] (none: no WAV), the problem shown (part of the program's message,
# part of the explanation) or None.
cases = [
    ("2K, defaults", ["r2k.bin"], [], {}, [["2K", 8, ""]], None),
    ("4K, Supercharger", ["r4k.bin"], [], {"device": "s"}, [["4K", 16, ""]], None),
    ("22050 Hz", ["r4k.bin"], [], {"rate": "22050"}, [["4K", 16, ""]], None),
    ("speed 0", ["r2k.bin"], [], {"speed": "0"}, [["2K", 8, ""]], None),
    ("speed 4", ["r2k.bin"], [], {"speed": "4"}, [["2K", 8, ""]], None),
    ("volume 5", ["r4k.bin"], [], {"volume": "5"}, [["4K", 16, ""]], None),
    ("stereo left, inverted, 48000 Hz", ["r2k.bin"], [], {"channels": "left", "invert": "inverted", "rate": "48000"},
     [["2K", 8, ""]], None),
    ("balanced stereo, 96000 Hz, speed 0", ["r2k.bin"], [], {"channels": "opposite", "rate": "96000", "speed": "0"},
     [["2K", 8, ""]], None),
    ("8K, speed 3", ["r8k.bin"], [], {"speed": "3"}, [["F8", 32, ""]], None),
    # 256 pages, which the program's header block counts modulo 256.
    ("64K, every page sent", ["r64k.bin"], [], {}, [["MB", 256, ""]], None),
    ("blank pages left out", ["demo.bin"], [], {"speed": "2", "rate": "22050"}, [["2K", 2, ""]], None),
    ("scheme chosen", ["r4k.bin"], [], {"scheme": "4K", "volume": "8"}, [["4K", 16, ""]], None),
    ("a name the command line would misread", ["-a+b.bin"], [], {}, [["2K", 8, ""]], None),
    ("too short", ["short.bin"], [], {}, [],
     ("Source .bin file must be", "short.bin (100 bytes) is not a size")),
    ("scheme of another size", ["r2k.bin"], [], {"scheme": "F8"}, [],
     ("Bankswitch scheme F8 is not legal for a 2K ROM", "this image is 2K")),
    ("Supercharger skips 8K", ["r8k.bin"], [], {"device": "s"}, [],
     ("Invalid file size for Supercharger, skipping", "r8k.bin (8,192 bytes) is not a size")),
    ("Supercharger skips a group with an 8K image", ["r4k.bin", "r8k.bin"], [], {"device": "s"}, [],
     ("Invalid file size for Supercharger, skipping", "r8k.bin (8,192 bytes) is not a size")),
    ("multiload group, reordered", ["r2k.bin", "other2k.bin", "r4k.bin"], [[2, "up"]], {"device": "s"},
     [["2K", 8, ""], ["4K", 16, ""], ["2K", 8, ""]], None),
    # Last, so that the screenshot shows a title and the player.
    ("known title", ["titled.bin"], [], {}, [["CV", 8, "Magicard (CommaVid)"]], None),
]


def wavOf(samples, rate):
    """An 8-bit mono WAV file of the samples."""
    fmt = (1).to_bytes(2, "little") * 2 + rate.to_bytes(4, "little") * 2 + (1).to_bytes(2, "little") + (8).to_bytes(2, "little")
    body = b"WAVEfmt " + len(fmt).to_bytes(4, "little") + fmt + b"data" + len(samples).to_bytes(4, "little") + samples
    return b"RIFF" + len(body).to_bytes(4, "little") + body


# Recordings to check: name, the image and the options of a WAV the program writes (or the
# recording's bytes themselves), whether it verifies.
checks = [
    ("r4k.wav", ("r4k.bin", {}), True),
    ("fast.wav", ("r2k.bin", {"speed": "4", "rate": "22050"}), True),
    ("noise.wav", wavOf(seeded(9, 44100), 44100), False),
]


def commandLine(chosen, moves, options):
    """The images' names in the group, in load order, and the command line the page runs.
    A group joins its names by '+', so the page makes a '+' in a name '_'."""
    order = list(chosen)
    for index, direction in moves:
        order.insert(index - 1 if direction == "up" else index + 1, order.pop(index))
    names = [image.replace("+", "_") for image in order]
    values = {**defaults, **options}
    args = ["-d3", "-t" + values["device"], "-f" + values["speed"]]
    rate = values["rate"]
    args += ["-k"] if rate == "22050" else [] if rate == "44100" else ["--rate=" + rate]
    args += [] if values["channels"] == "mono" else ["--stereo=" + values["channels"]]
    args += ["--invert"] if values["invert"] == "inverted" else []
    args += [] if values["volume"] == "10" else ["-v" + values["volume"]]
    args += ["-b" + values["scheme"]] if values["scheme"] else []
    group = "+".join(names)
    # An argument starting with '-' would be read as an option.
    return order, names, args + ["./" + group if group.startswith("-") else group]


def runProgram(order, names, args):
    """The program's exit status, console text and the files it wrote, for the images in
    load order saved under their names in the group."""
    with tempfile.TemporaryDirectory() as folder:
        for image, name in zip(order, names):
            Path(folder, name).write_bytes(images[image])
        run = subprocess.run([str(program), *args], cwd=folder, capture_output=True, text=True)
        written = {p.name: p.read_bytes() for p in Path(folder).iterdir() if p.name not in names}
    return run.returncode, run.stdout + run.stderr, written


def checkCase(browser, case):
    """The differences between the page and the program for one case, as messages."""
    name, chosen, moves, options, loads, problem = case
    order, names, args = commandLine(chosen, moves, options)
    testCase = {"images": [{"name": n, "base64": base64.b64encode(images[n]).decode()} for n in chosen],
                "moves": moves, "options": {**defaults, **options}}
    page = browser.evaluate(f"runCase({json.dumps(testCase)})")
    status, said, written = runProgram(order, names, args)
    faults = []

    def expect(what, seen, wanted):
        if seen != wanted:
            faults.append(f"{what}: page {seen!r}, program {wanted!r}")

    expect("group", page["group"], names)
    expect("command line", page["command"], "romsong " + " ".join(args))
    wavs = [n for n in written if n.endswith(".wav")]
    expect("WAV name", page["wav"] and page["wav"]["name"], wavs[0] if wavs else None)
    if page["wav"] and wavs:
        made, wanted = base64.b64decode(page["wav"]["base64"]), written[wavs[0]]
        if made != wanted:
            at = next((i for i, (a, b) in enumerate(zip(made, wanted)) if a != b), min(len(made), len(wanted)))
            faults.append(f"WAV bytes differ from offset {at} ({len(made)} bytes, program {len(wanted)})")
        seconds = (len(wanted) - 44) / int.from_bytes(wanted[28:32], "little")  # data bytes over bytes per second
        expect("load time", page["loadTime"], f"{seconds:.1f} seconds")
        if abs((page["playerSeconds"] or 0) - seconds) > 0.01:
            faults.append(f"the player reads {page['playerSeconds']} seconds of {seconds}")
        # The page asks for detail level 3; the default detail writes the same signal.
        quiet = runProgram(order, names, [a for a in args if a != "-d3"])[2]
        expect("WAV at the default detail level", quiet.get(wavs[0]) == wanted, True)
    expect("loads", page["loads"], loads)
    expect("state", page["state"], "done" if loads else "failed")
    if problem:
        message, explanation = problem
        shown = page["problem"] or {"message": "", "explanation": ""}
        if message not in said or message not in shown["message"]:
            faults.append(f"message {message!r}: page {shown['message']!r}, program {said!r}")
        if explanation not in shown["explanation"]:
            faults.append(f"explanation lacks {explanation!r}: {shown['explanation']!r}")
    else:
        expect("problem", page["problem"], None)
        expect("program status", status, 0)
    return [f"{name}: {fault}" for fault in faults]


def checkRecording(browser, check):
    """The differences between the page's check of a recording and romsong --verify's."""
    name, made, verifies = check
    if isinstance(made, tuple):
        image, options = made
        order, names, args = commandLine([image], [], options)
        made = runProgram(order, names, args)[2][image.replace(".bin", ".wav")]
    page = browser.evaluate(f"runCheck({json.dumps({'name': name, 'base64': base64.b64encode(made).decode()})})")
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, name).write_bytes(made)
        run = subprocess.run([str(program), "--verify", name], cwd=folder, capture_output=True, text=True)
    faults = []
    if page["report"] != run.stdout.rstrip("\n"):
        faults.append(f"report:\n{page['report']}\nromsong --verify:\n{run.stdout}")
    if (run.returncode == 0) != verifies or page["state"] != ("verified" if verifies else "failed"):
        faults.append(f"verdict: page {page['state']} ({page['status']}), program status {run.returncode}")
    return [f"check {name}: {fault}" for fault in faults]


def main():
    screenshots.mkdir(parents=True, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="romsong-chromium-")
    browser = Browser(pageFile.as_uri(), profile)
    try:
        browser.evaluate("new Promise((done) => document.readyState === 'complete' ? done()"
                         " : addEventListener('load', done))")
        browser.evaluate((root / "web" / "testDriver.js").read_text())
        # A phone's screen: headless windows are wider than any phone.
        browser.call("Emulation.setDeviceMetricsOverride", browser.session, width=390, height=844,
                     deviceScaleFactor=1, mobile=True)
        faults, failed = [], 0
        for case in cases:
            found = checkCase(browser, case)
            print(("FAIL " if found else "ok   ") + case[0])
            faults += found
            failed += bool(found)
        for check in checks:
            found = checkRecording(browser, check)
            print(("FAIL " if found else "ok   ") + "check " + check[0])
            faults += found
            failed += bool(found)
        browser.evaluate("scrollTo(0, 0)")
        browser.screenshot(screenshots / "page.png")
        size = browser.call("Page.getLayoutMetrics", browser.session)["cssContentSize"]
        browser.screenshot(screenshots / "page-full.png", captureBeyondViewport=True,
                           clip={"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1})
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    for fault in faults:
        print("FAIL:", fault)
    print(f"{len(cases) + len(checks) - failed} of {len(cases) + len(checks)} page cases passed;"
          f" screenshot in {screenshots / 'page.png'}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
