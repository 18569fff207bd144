"""bench/verdictSweep's sources, its axes and their grids, and how each file is made.

Every choice is drawn from fixed seeds, so that each run makes the same files."""
import math
import os
import random

import degrade

RATES = {"44k": [], "22k": ["-k"], "48k": ["--rate", "48000"]}


SMALL = ("c f0 44k", "c f2 22k", "s f1 44k", "s f3 22k", "c f4 48k")


def columns(scale):
    if scale == "small":
        return list(SMALL) + ["s f4 44k"]
    return ["%s f%d %s" % (device, speed, rate) for device in "cs" for speed in range(5) for rate in RATES]


def image_bytes(size, seed):
    """A random image; one of 8448 or 32767 bytes holds a load header page that sends
    24 pages, its pages in the order of the page list."""
    rng = random.Random(seed)
    data = bytearray(rng.getrandbits(8) for _ in range(size))
    if size in (8448, 32767):
        data[8192:8198] = bytes([0x00, 0xF8, 0x1D, 24, 0, 0])
        data[8192 + 16:8192 + 40] = bytes(i % 8 * 4 + i // 8 for i in range(24))
    return bytes(data)


def source(column, kind, sizes, serial):
    device, speed, rate = column.split()
    return {"name": "%s-%s-%s-%s" % (device, speed, rate, kind), "column": column, "kind": kind,
            "images": [(size, 100 * serial + i) for i, size in enumerate(sizes)],
            "options": ["-t" + device, "-" + speed] + RATES[rate],
            "cost": max(1, sum(sizes) // 2048)}


def sources(scale):
    """Per column a 2K image, a 4K image and a multiload of two 2K images; 8K images
    (8448 bytes, a load image, for the Supercharger) at -f2 and -f4, 32K images (32767
    bytes for the Supercharger) at -f4 and -k -f4, three loads at -tc -f3 and -ts -f1
    --rate 48000. Small: one 2K image in each of five columns and a multiload."""
    made = []
    if scale == "small":
        made = [source(column, "2K", [2048], serial) for serial, column in enumerate(SMALL)]
        return made + [source("s f4 44k", "2Kx2", [2048, 2048], len(made))]
    for column in columns(scale):
        made.append(source(column, "2K", [2048], len(made)))
        made.append(source(column, "4K", [4096], len(made)))
        made.append(source(column, "2Kx2", [2048, 2048], len(made)))
    for device, big in (("c", 8192), ("s", 8448)):
        for column in ("f2 44k", "f4 44k"):
            made.append(source(device + " " + column, "8K", [big], len(made)))
    for device, column in (("c", "f4 44k"), ("c", "f4 22k"), ("s", "f4 44k")):
        made.append(source(device + " " + column, "32K", [32768 if device == "c" else 32767], len(made)))
    for column in ("c f3 44k", "s f1 48k"):
        made.append(source(column, "2Kx3", [2048] * 3, len(made)))
    return made


def axis(name, values, seeds, every=1):
    return {"name": name, "values": values[::every], "seeds": seeds}


def axes(scale):
    """The grids, from the mildest value to well past the failure edge, dense at the edge;
    the seeds of one 2K source (longer sources get fewer)."""
    full = scale == "full"
    every = 1 if full else 3
    noise = [20, 18, 16, 15, 14, 13.5] + [13 - 0.25 * i for i in range(25)] + [6.5, 6, 5, 4, 3]
    swing = [2, 4, 6, 8, 10, 12, 15, 18, 22, 26, 30, 35, 40, 50, 60, 70, 80, 90]
    return [
        axis("noise", noise, 6 if full else 1, every),
        axis("mp3", [320, 192, 128, 112, 96, 80, 64, 56, 48, 40, 32], 1, every),
        axis("ogg", [10, 7, 5, 4, 3, 2, 1.5, 1, 0.5, 0, -0.5, -1], 1, every),
        axis("rate", [96000, 48000, 32000, 30000, 28000, 26000, 24000, 22050, 20000, 18000, 16000, 14000,
                      12000, 11025, 10000, 8000], 1, every),
        axis("wow", swing, 1, every),
        axis("flutter", swing, 1, every),
        axis("drift", [2, 5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 100, 120, 150, 200, 300], 2, every),
        axis("hum", [-20, -12, -8, -6, -5, -4, -3.5, -3, -2.5, -2, -1.5, -1, -0.5, 0, 2, 6], 2 if full else 1, every),
        axis("mix", [30, 20, 15, 12, 10, 9, 8, 7, 6, 5, 4, 3.5, 3, 2.5, 2, 1.5, 1, 0.5, 0], 3 if full else 1, every),
        axis("slip-load", [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 100, 200], 3 if full else 1, every),
        axis("slip-tone", [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 100, 200, 400, 800], 3 if full else 1, every),
        axis("dropout-load", [0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 1, 1.5, 2, 3, 5, 10, 20, 50], 3 if full else 1, every),
        axis("dropout-tone", [0.1, 0.2, 0.5, 1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 100, 200, 500], 3 if full else 1,
             every),
    ]


def seeds(axis, source):
    """Fewer for longer sources; wow and flutter, drawn at four times the rate, only on
    the 2K images and the multiloads of two."""
    if axis["name"] in ("wow", "flutter") and source["kind"] not in ("2K", "2Kx2"):
        return 0
    return max(1, axis["seeds"] // source["cost"])


def cost(source, axis):
    """A guess at a task's time, to start the longest first."""
    per_file = {"wow": 8, "flutter": 8, "mp3": 2, "ogg": 2, "rate": 1}.get(axis["name"], 1)
    return source["cost"] * len(source["images"]) * per_file * len(axis["values"])


def place(name, layout, rng, length):
    """Where a dropout or slip of LENGTH seconds begins: inside a load's pages, or inside a
    header, gap or trailer tone, away from their ends."""
    spans = layout["loads"] if name.endswith("-load") else layout["tones"]
    spans = [(a, b) for a, b in spans if b - a > length + 0.04] or [max(spans, key=lambda s: s[1] - s[0])]
    first, last = spans[rng.randrange(len(spans))]
    return rng.uniform(first + 0.02, max(first + 0.02, last - 0.02 - length))


def samples_of(cache, name):
    if name not in cache:
        cache[name] = degrade.read_wav(name)
    return cache[name]


def make(axis, value, seed, source, clean, out, cache, rng):
    """Writes OUT, CLEAN degraded by AXIS at VALUE; RNG, the same at every step of a
    seed, places and phases the damage."""
    name = axis["name"]
    if name in ("mp3", "ogg", "rate", "wow", "flutter"):
        return degrade.degrade(clean, out, name, value)
    rate, channels, samples = samples_of(cache, clean)
    if name == "noise":
        if "unit" not in cache:
            cache["unit"] = degrade.gaussians(rng.getrandbits(32), len(samples))
            cache["level"] = degrade.mean_rms(samples)
        result = degrade.noisy(samples, value, cache["unit"], cache["level"])
    elif name == "hum":
        result = degrade.hummed(rate, channels, samples, value, 50 if seed % 2 else 60, rng.uniform(0, 2 * math.pi))
    elif name == "mix":
        _, _, other = samples_of(cache, os.path.join(source["folder"], "partner-clean.wav"))
        result = degrade.mixed(samples, other, value, rng.randrange(len(other)))
    elif name == "drift":
        result = degrade.drifted(channels, samples, value if seed % 2 else -value)
    elif name.startswith("slip"):
        frames = int(value) if seed % 2 else -int(value)
        at = place(name, source["layout"], rng, abs(frames) / rate)
        result = degrade.slipped(rate, channels, samples, at, frames)
    else:
        at = place(name, source["layout"], rng, value / 1000)
        result = degrade.dropped_out(rate, channels, samples, at, value)
    degrade.write_wav(out, rate, channels, result)
