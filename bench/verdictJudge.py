"""bench/verdictSweep's judge: what the binary says of a file against the bytes it carries."""
import json
import os
import re
import subprocess


def run(*command):
    """(status, standard output, standard error); status -1 for a run that takes more than
    a minute, which no file of the sweep needs."""
    try:
        result = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=60)
        return result.returncode, result.stdout, result.stderr
    except subprocess.TimeoutExpired:
        return -1, "", "timed out after 60 s"


def verify_json(romsong, name, *options):
    """(status, the file's entry of --verify --json)."""
    status, out, err = run(romsong, "--verify", "--json", *options, name)
    try:
        return status, json.loads(out)["files"][0]
    except (ValueError, KeyError, IndexError):
        return status, {"error": (err or out).strip()}


def decoded(romsong, name, prefix, *options):
    """{load number: the bytes --decode --keep-failed writes for it}."""
    _, out, _ = run(romsong, "--decode", "--keep-failed", *options, "-d1", "-o" + prefix + ".bin", name)
    images = {}
    for number, written in re.findall(r"^load (\d+) -> (.+?): ", out, re.M):
        if os.path.exists(written):
            with open(written, "rb") as f:
                images[int(number)] = f.read()
            os.remove(written)
    return images


def independent(decoder, name, prefix):
    """[the bytes of each load bench/cycleDecoder.cpp reads whole from NAME, in order]."""
    _, out, _ = run(decoder, name, prefix)
    loads = []
    for written in re.findall(r"^load \d+ at .* -> (.+)$", out, re.M):
        with open(written, "rb") as f:
            loads.append(f.read())
        os.remove(written)
    return loads


def page_data(load):
    """The data bytes of a load as the independent decoder writes it: its page records'
    after the 8 bytes of the header record, without their page&bank byte and checksum."""
    return b"".join(load[at + 2:at + 258] for at in range(8, len(load), 258))


def layout(entry, starts, end):
    """The spans (in seconds) of the loads' pages and of the tones around them: each
    header tone from where its load starts to its sync, each gap or trailer tone from
    a load's last page to the next load's start or the end. None when a load is missing."""
    loads = entry.get("loads", [])
    if len(loads) != len(starts) or not all(load["verified"] for load in loads):
        return None
    spans = []
    for load in loads:
        at = [page["at"]["seconds"] for page in load["pages"]]
        period = (at[-1] - at[0]) / (len(at) - 1) if len(at) > 1 else at[0] - load["syncAt"]["seconds"]
        spans.append((load["syncAt"]["seconds"], at[-1] + period))
    tones = [(start, load[0]) for start, load in zip(starts, spans)]
    tones += [(load[1], following) for load, following in zip(spans, starts[1:] + [end])]
    return {"loads": spans, "tones": tones}


def judge(romsong, name, source):
    """The verdict of NAME and what its loads carry, against SOURCE's images."""
    status, entry = verify_json(romsong, name)
    letters = [o for o in source["options"] if o.startswith("-t")]
    _, compared = verify_json(romsong, name, *letters, *["--image=" + image for image in source["images"]])
    carried = decoded(romsong, name, name[:-4], *letters)
    references = source["references"]
    loads = entry.get("loads", [])
    right = [carried.get(n + 1) == reference for n, reference in enumerate(references)]
    matches = [load.get("image") is not None and load.get("difference") is None for load in compared.get("loads", [])]
    false_matches = [n for n, match in enumerate(matches)
                     if match and n + 1 in carried and not (n < len(right) and right[n])]
    failure = entry.get("failure") or {}
    said = entry.get("summary", entry.get("error", ""))
    verdict = {"status": status, "summary": said.replace(name, os.path.basename(name)),
               "kind": failure.get("kind"), "marginal": bool(entry.get("marginal")), "margin": entry.get("margin"),
               "loads": len(loads), "falseMatches": len(false_matches)}
    wrong = []
    if status == 0:
        if len(loads) < len(references):
            wrong.append("missing load")
        if len(loads) > len(references):
            wrong.append("extra load")
        if not all(matches[:len(references)]) or len(matches) < len(references):
            wrong.append("--image differs")
        if not all(right):
            wrong.append("decoded bytes differ")
    verdict["wrong"] = ", ".join(wrong) or None
    if source.get("decoder"):
        found = independent(source["decoder"], name, name[:-4] + "-independent")
        verdict["independent"] = found == source["independentReferences"]
        verdict["independentWrong"] = sum(load not in source["independentReferences"] for load in found)
    verdict["falseAlarm"] = (status != 0 and len(loads) == len(references) and all(right) and all(matches)
                             and all(load["verified"] for load in loads))
    return verdict
