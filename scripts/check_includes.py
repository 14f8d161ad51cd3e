#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder its own folder may not use.

The programs are layered so that data flows one way; a folder may include only the folders
listed for it below (and itself). Run from anywhere:  python3 scripts/check_includes.py
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The rooms of the analysis, each a folder of its own below mpxcheck/src/analysis.
ANALYSIS_ROOMS = ["analysis/dsp", "analysis/levels", "analysis/decoding", "analysis/stretches",
                  "analysis/alignment", "analysis/proof"]

# Each source tree: its folder, the layer of the files directly in it, and for each layer the
# layers it may include. A layer missing from the table is refused, so a new folder needs a line.
TREES = {
    # The generator and mpxset: the settings record and console text at the bottom, the system
    # calls beside them, then the signal, the container, the run sequence, the set runner.
    "src": {
        "top_level": "main",
        "allowed": {
            "core": [],
            "os": ["core"],
            "synth": ["core"],
            "wav": ["core", "os"],
            "run": ["core", "os", "synth", "wav"],
            "set": ["core", "os", "synth", "wav", "run"],
            "main": ["core", "os", "synth", "wav", "run"],
        },
    },
    # What the programs share that is no signal code: text formats and the Windows start.
    "lib": {
        "top_level": "formats",
        "allowed": {"formats": [], "platform": []},
    },
    # The analyser: system calls, reading a file, measuring it, the session that runs the work,
    # reporting, the command line.
    # The files directly in mpxcheck/src are small helpers every layer may use.
    "mpxcheck/src": {
        "top_level": "base",
        "allowed": {
            "base": [],
            "os": ["base"],
            "reading": ["base", "os"],
            # The analysis in the rooms of its own data path: spectra and the system's constants,
            # levels and power, the decoder, the stretches of tone, the alignment, the proof; the
            # files directly in analysis/ put them together for one file or a live stream.
            "analysis/dsp": ["base", "os", "reading"],
            "analysis/levels": ["base", "os", "reading", "analysis/dsp"],
            "analysis/decoding": ["base", "os", "reading", "analysis/dsp", "analysis/levels"],
            "analysis/stretches": ["base", "os", "reading", "analysis/dsp", "analysis/levels",
                                   "analysis/decoding"],
            "analysis/alignment": ["base", "os", "reading", "analysis/dsp", "analysis/levels",
                                   "analysis/decoding", "analysis/stretches"],
            "analysis/proof": ["base", "os", "reading", "analysis/dsp", "analysis/levels",
                               "analysis/decoding", "analysis/stretches", "analysis/alignment"],
            "analysis": ["base", "os", "reading", *ANALYSIS_ROOMS],
            # A session runs the file, live or proof work on a request and returns one outcome.
            "session": ["base", "os", "reading", "analysis", *ANALYSIS_ROOMS],
            "reporting": ["base", "os", "reading", "analysis", *ANALYSIS_ROOMS, "session"],
            "main": ["base", "os", "reading", "analysis", *ANALYSIS_ROOMS, "session",
                     "reporting"],
        },
    },
}

# What both programs share (no signal code), usable from any layer of either tree.
SHARED = ("formats", "platform")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_named(tree: str, parts: tuple) -> str:
    """The layer of a file given by its path's parts below the tree: its folder, or the folder
    and the room within it where the table has a line for the two."""
    if len(parts) == 1:
        return TREES[tree]["top_level"]
    if len(parts) > 2 and f"{parts[0]}/{parts[1]}" in TREES[tree]["allowed"]:
        return f"{parts[0]}/{parts[1]}"
    return parts[0]


def layer_of(tree: str, path: pathlib.Path) -> str:
    return layer_named(tree, path.relative_to(ROOT / tree).parts)


def included_layer(tree: str, header: str) -> str | None:
    """The layer a quoted include names, or None when it is not a header of this tree."""
    if not (ROOT / tree / header).exists():
        return None
    return layer_named(tree, pathlib.PurePosixPath(header).parts)


def main() -> int:
    problems = []
    for tree, table in TREES.items():
        allowed = table["allowed"]
        for path in sorted((ROOT / tree).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            layer = layer_of(tree, path)
            where = path.relative_to(ROOT)
            if layer not in allowed:
                problems.append(f"{where}: folder '{layer}' has no line in the layer table")
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                if header.split("/")[0] in SHARED and (ROOT / "lib" / header).exists():
                    continue
                target = included_layer(tree, header)
                if target is None:
                    # Not one of this tree's headers: the other program's would be a shared
                    # dependency the layering forbids.
                    for other in TREES:
                        if other != tree and (ROOT / other / header).exists():
                            problems.append(f"{where}:{number}: includes {header} of {other}")
                    continue
                if target != layer and target not in allowed[layer]:
                    problems.append(
                        f"{where}:{number}: '{layer}' may not include {header} ('{target}'); "
                        f"it may use: {', '.join(allowed[layer]) or 'nothing'}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check_includes: {len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    print("check_includes: every include follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
