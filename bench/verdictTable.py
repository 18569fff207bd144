"""bench/verdictSweep's tables: the reach per axis and column, the totals, and the
difference between two runs."""
import re
from collections import Counter


def good(result):
    return result["status"] == 0 and not result["wrong"]


def independent_good(result):
    return result["independent"]


def by_cell(document):
    steps = {}
    for result in document["files"]:
        steps.setdefault((result["axis"], result["column"]), {}).setdefault(result["step"], []).append(result)
    return steps


def reach_of(by_step, right):
    """(the last step of a cell at which every file is RIGHT, or -1; the first at which
    one is not, or None)."""
    last = -1
    for step in sorted(by_step):
        if not all(right(r) for r in by_step[step]):
            return last, step
        last = step
    return last, None


def cells(document):
    """{(axis, column): (reach step or -1, first failing step or None, marginal flag)},
    worked out from every file's result, or as a summary() holds them."""
    if "files" not in document:
        return {(c["axis"], c["column"]): (c["reach"], c["first"], c["flag"]) for c in document["cells"]}
    found = {}
    for key, by_step in by_cell(document).items():
        reach, first = reach_of(by_step, good)
        marked = [r["marginal"] for r in by_step.get(reach, [])]
        flag = "m" if marked and all(marked) else "s" if any(marked) else ""
        found[key] = (reach, first, flag)
    return found


def totals(document):
    if "files" not in document:
        return document["totals"]
    files = document["files"]
    made = {"files": len(files), "status0": sum(r["status"] == 0 for r in files),
            "wrong": sum(bool(r["wrong"]) for r in files), "falseMatches": sum(r["falseMatches"] for r in files),
            "falseAlarms": sum(r["falseAlarm"] for r in files)}
    if files and all("independent" in r for r in files):
        made["independentRight"] = sum(r["independent"] for r in files)
        made["independentWrongLoads"] = sum(r["independentWrong"] for r in files)
    return made


def independent_cells(document):
    """{(axis, column): (reach step or -1, first failing step or None)} of the independent
    decoder, or {} for a run that did not judge by it."""
    if "files" not in document:
        return {(c["axis"], c["column"]): (c["independentReach"], c["independentFirst"])
                for c in document["cells"] if "independentReach" in c}
    if not all("independent" in r for r in document["files"]):
        return {}
    return {key: reach_of(by_step, independent_good) for key, by_step in by_cell(document).items()}


def summary(document):
    """The reach of every cell and the totals without the files: what --compare needs."""
    found, independent = cells(document), independent_cells(document)
    made = {"romsong": document["romsong"], "scale": document["scale"], "axes": document["axes"],
            "columns": document["columns"], "totals": totals(document),
            "cells": [{"axis": axis, "column": column, "reach": reach, "first": first, "flag": flag}
                      for (axis, column), (reach, first, flag) in sorted(found.items())]}
    for cell in made["cells"] if independent else []:
        cell["independentReach"], cell["independentFirst"] = independent[cell["axis"], cell["column"]]
    return made


def value_text(value):
    return "%g" % value


def cell_text(axis, cell):
    reach, first, flag = cell
    values = axis["values"]
    if first is None:
        return "all"
    return "%s>%s%s" % (value_text(values[reach]) if reach >= 0 else "-", value_text(values[first]), flag)


UNITS = {"noise": "SNR dB", "mp3": "kbps", "ogg": "quality", "rate": "Hz", "wow": "% at 0.5 Hz",
         "flutter": "% at 10 Hz", "drift": "% by the end", "hum": "dB over the signal, 50 or 60 Hz",
         "mix": "dB under the signal", "slip-load": "frames, in a load", "slip-tone": "frames, in a tone",
         "dropout-load": "ms, in a load", "dropout-tone": "ms, in a tone"}


def print_reach(document):
    found = cells(document)
    axes = document["axes"]
    print("Grids, from mild to harsh (each seed a place, phase, direction or draw):")
    for axis in axes:
        print("  %-13s %s: %s" % (axis["name"], UNITS[axis["name"]], " ".join(value_text(v) for v in axis["values"])))
    print()
    print("Reach of status 0 with the right bytes: the last step at which every file of the column (every")
    print("source and seed) verified right > the first step at which one did not; m: every file of the")
    print("step before the failure was called marginal, s: some were; -: the first step fails; all: none fails.")
    for part in (axes[:7], axes[7:]):
        print("| column | " + " | ".join(a["name"] for a in part) + " |")
        print("|---|" + "---|" * len(part))
        for column in document["columns"]:
            print("| %s | %s |" % (column, " | ".join(cell_text(a, found[a["name"], column]) if (a["name"], column)
                                                     in found else "" for a in part)))
        print()


GRADUAL = ("noise", "mp3", "ogg", "rate", "flutter")


def unwarned(document):
    """The cells of the gradual axes that fail somewhere while some file of the step
    before the failure was not called marginal; and how many such cells fail at all."""
    failing = {key: cell for key, cell in cells(document).items() if key[0] in GRADUAL and cell[1] is not None}
    return sorted(key for key, cell in failing.items() if cell[2] != "m"), len(failing)


def print_unwarned(document, missed):
    """Per gradual axis, the cells marginal before their failure, and the margins of the files
    of the step before the failure that were not called marginal: how far from the decision
    a file one step from failing can read, against the files of the two mildest steps."""
    found = cells(document)
    unmarked, mildest = {}, {}
    for r in document["files"]:
        key = (r["axis"], r["column"])
        if key in missed and r["step"] == found[key][0] and not r["marginal"] and r["margin"] is not None:
            unmarked.setdefault(r["axis"], []).append(r["margin"])
        if r["step"] <= 1 and r["status"] == 0 and r["margin"] is not None:
            mildest.setdefault(r["axis"], []).append(r["margin"])
    for axis in GRADUAL:
        failing = sum(1 for key, cell in found.items() if key[0] == axis and cell[1] is not None)
        margins = sorted(unmarked.get(axis, []))
        text = ""
        if margins:
            text = "; the %d files not, margin %.0f to %.0f %%, median %.0f %%" % (
                len(margins), margins[0], margins[-1], margins[len(margins) // 2])
        mild = sorted(mildest.get(axis, [0]))
        print("    %s: %d of %d%s; at the two mildest steps, margin median %.0f %%"
              % (axis, failing - sum(1 for key in missed if key[0] == axis), failing, text, mild[len(mild) // 2]))


def print_totals(document):
    files = document["files"]
    wrong = [r for r in files if r["wrong"]]
    alarms = [r for r in files if r["falseAlarm"]]
    print("%d files (%d sources), %d s on this machine" % (len(files), len({r["source"] for r in files}),
                                                          document["seconds"]))
    print("status 0: %d, of them marginal: %d, %d of them at the two mildest steps of an axis"
          % (sum(r["status"] == 0 for r in files), sum(r["status"] == 0 and r["marginal"] for r in files),
             sum(r["status"] == 0 and r["marginal"] and r["step"] <= 1 for r in files)))
    print("WRONG (status 0 with wrong bytes, a load missing or a load no image made): %d" % len(wrong))
    for reason, count in sorted(Counter(r["wrong"] for r in wrong).items()):
        print("    %s: %d" % (reason, count))
    for axis, count in sorted(Counter(r["axis"] for r in wrong).items()):
        print("    on %s: %d" % (axis, count))
    print("--image matches of wrong bytes: %d" % sum(r["falseMatches"] for r in files))
    missed, failing = unwarned(document)
    print("gradual axes (%s): %d of %d failing cells marginal in every file of the step before the failure"
          % (", ".join(GRADUAL), failing - len(missed), failing))
    print_unwarned(document, missed)
    if missed:
        print("    not: " + ", ".join("%s %s" % (column, axis) for axis, column in missed))
    print("false alarms (every load verified and matched, status not 0): %d" % len(alarms))
    for kind, count in sorted(Counter(str(r["kind"]) for r in alarms).items()):
        print("    failure kind %s: %d" % (kind, count))
    for axis, count in sorted(Counter(r["axis"] for r in alarms).items()):
        print("    on %s: %d" % (axis, count))
    for r in wrong[:40]:
        print("  WRONG %s %s %s seed %d: %s (%s)" % (r["source"], r["axis"], value_text(r["value"]), r["seed"],
                                                    r["summary"], r["wrong"]))


def behind_text(change):
    return ("behind by 2 or more" if change <= -2 else "behind by 1" if change == -1 else "level" if change == 0
            else "ahead by 1" if change == 1 else "ahead by 2 or more")


def print_independent(document):
    """romsong's reach beside the independent decoder's, and where it falls short."""
    found, independent = cells(document), independent_cells(document)
    if not independent:
        return
    axes = document["axes"]
    files = document["files"]
    print()
    print("Beside an independent decoder of cycle lengths alone (bench/cycleDecoder.cpp: one reading, thresholds")
    print("from the header tone, following the speed): romsong's reach / the decoder's, each the last step at which")
    print("every file of the column read right (for the decoder: every load found, its bytes right, no other load)")
    print("> the first at which one did not.")
    for part in [part for part in (axes[:7], axes[7:]) if part]:
        print("| column | " + " | ".join(a["name"] for a in part) + " |")
        print("|---|" + "---|" * len(part))
        for column in document["columns"]:
            print("| %s | %s |" % (column, " | ".join(
                "%s / %s" % (cell_text(a, found[a["name"], column]),
                             cell_text(a, independent[a["name"], column] + ("",)))
                if (a["name"], column) in found else "" for a in part)))
        print()
    print("independent decoder: %d of %d files read right, %d loads read whole with wrong bytes"
          % (sum(r["independent"] for r in files), len(files), sum(r["independentWrong"] for r in files)))
    tally = Counter()
    per_axis = {}
    for key in sorted(found):
        change = found[key][0] - independent[key][0]
        tally[behind_text(change)] += 1
        per_axis.setdefault(key[0], Counter())[behind_text(change)] += 1
    order = ("behind by 2 or more", "behind by 1", "level", "ahead by 1", "ahead by 2 or more")
    print("cells where romsong's reach is behind the decoder's, level with it, ahead of it (grid steps):")
    print("  all: " + ", ".join("%s %d" % (k, tally[k]) for k in order))
    for axis in axes:
        counted = per_axis.get(axis["name"], Counter())
        print("  %-13s %s" % (axis["name"], ", ".join("%s %d" % (k, counted[k]) for k in order)))
    for key in sorted(found, key=lambda key: (key[0], key[1])):
        change = found[key][0] - independent[key][0]
        if change < 0:
            axis = next(a for a in axes if a["name"] == key[0])
            print("  behind: %-10s %-13s %+d: %s / %s" % (key[1], key[0], change, cell_text(axis, found[key]),
                                                         cell_text(axis, independent[key] + ("",))))
    print_shortfall(document, found, independent)


def why_not(summary):
    """What romsong's summary holds against a file, in a few words."""
    floor = re.search(r"margin below the [\d.]+ % a load needs", summary)
    if "read only by a second reading" in summary:
        return "a record read only by a second reading" + (" (and the margin floor)" if floor else "")
    if "could not be read" in summary:
        return "a load began and could not be read"
    if floor and "checksum wrong" not in summary and "cut short" not in summary:
        return "the margin floor alone"
    return "something else"


def print_shortfall(document, found, independent):
    """Why romsong's status is not 0 in the files the decoder reads right, at the first
    failing step of the cells where romsong falls behind it."""
    steps = by_cell(document)
    reasons = Counter()
    for key, cell in found.items():
        if cell[0] < independent[key][0]:
            reasons.update(why_not(r["summary"]) for r in steps[key][cell[1]] if r["independent"] and not good(r))
    if reasons:
        print("why, in the files of the first failing step of those cells that the decoder read right:")
    for reason, count in reasons.most_common():
        print("  %s: %d" % (reason, count))


def print_tables(document):
    print("bench/verdictSweep --scale %s %s" % (document["scale"], document["romsong"]))
    print()
    print_reach(document)
    print_totals(document)
    print_independent(document)


def print_comparison(before, after):
    """The reach of each cell in AFTER against BEFORE, in grid steps."""
    axes = {a["name"]: a for a in after["axes"] if a in before["axes"]}
    if len(axes) < len({a["name"] for a in after["axes"]} & {a["name"] for a in before["axes"]}):
        raise SystemExit("the two runs have other grids: their reach cannot be set side by side")
    found_before, found_after = cells(before), cells(after)
    tally = Counter()
    print("reach per cell, %s -> %s (steps of the grid; + gained, - lost)" % (before["romsong"], after["romsong"]))
    for key in sorted(key for key in set(found_before) & set(found_after) if key[0] in axes):
        a, b = found_before[key], found_after[key]
        change = b[0] - a[0]
        tally["lost 2 or more" if change <= -2 else "lost 1" if change == -1 else "same" if change == 0 else
              "gained"] += 1
        if change:
            print("  %-10s %-13s %+d: %s -> %s" % (key[1], key[0], change, cell_text(axes[key[0]], a),
                                                  cell_text(axes[key[0]], b)))
    print("cells: " + ", ".join("%s %d" % item for item in sorted(tally.items())))
    for name, document in (("before", before), ("after", after)):
        missed, failing = unwarned(document)
        print("%s: %d files, status 0 %d, WRONG %d, --image false matches %d, false alarms %d, gradual cells"
              " marginal before their failure %d of %d" % (
                  name, *(totals(document)[k] for k in ("files", "status0", "wrong", "falseMatches", "falseAlarms")),
                  failing - len(missed), failing))
