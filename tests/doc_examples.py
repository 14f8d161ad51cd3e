#!/usr/bin/env python3
"""Runs the examples in the guides and compares what the programs print with the text shown.

An example is a fenced block right after a comment of this form:

    <!-- example
    setup: SHELL COMMANDS           (any number; run first, their output is not compared)
    run: SHELL COMMAND              (optional: the block is this command's output)
    answers: L,90,1000              (optional: typed at the prompts of `run`, shown in the block)
    -->

Without `run:`, lines of the block that start with `$ ` are commands and the lines after each
are its output. A line `...` stands for any number of lines. Standard error is shown with
standard output; exit statuses are not compared (a failed verdict exits 1 on purpose).
Commands run with bash in a fresh folder holding mpxtone, mpxset and the sample Settings, with
mpxcheck on PATH, $TESTS naming mpxcheck's test folder (its numpy models) and $PYTHON a Python 3
with numpy.

    doc_examples.py --bin DIR --mpxcheck FILE --settings FILE --tests DIR --python FILE GUIDE.md...
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

DIRECTIVE = re.compile(r"<!-- example\n(.*?)-->\n+```[a-z]*\n(.*?)```", re.S)


def parse_directive(text):
    keys = {"setup": [], "run": None, "answers": None}
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        key, _, value = line.partition(":")
        if key not in keys:
            raise ValueError(f"unknown key '{key}' in an example comment")
        if key == "setup":
            keys["setup"].append(value.strip())
        else:
            keys[key] = value.strip()
    return keys


def unecho(expected, answers):
    """The block as a terminal shows it holds the typed answers; a captured run does not."""
    for answer in answers:
        # An answer typed after a prompt on the prompt's line, or alone on its own line.
        at_prompt = re.search(r"(=> )" + re.escape(answer) + r"\n", expected)
        alone = re.search(r"(?m)^" + re.escape(answer) + r"\n", expected)
        found = min((m for m in (at_prompt, alone) if m), key=lambda m: m.start(), default=None)
        if found is None:
            raise ValueError(f"typed answer '{answer}' is not in the example")
        replacement = "=> " if found is at_prompt else ""
        expected = expected[:found.start()] + replacement + expected[found.end():]
    return expected


def matches(expected, actual):
    """Whole-text match, a line `...` standing for any number of lines."""
    want = expected.splitlines()
    got = actual.splitlines()

    def match_from(i, j):
        while i < len(want):
            if want[i] == "...":
                return any(match_from(i + 1, k) for k in range(j, len(got) + 1))
            if j >= len(got) or want[i] != got[j]:
                return False
            i, j = i + 1, j + 1
        return j == len(got)

    return match_from(0, 0)


def run(command, folder, env, stdin=""):
    result = subprocess.run(["bash", "-c", command], cwd=folder, env=env, input=stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=600)
    return result.stdout


def commands_of(block):
    """Splits a `$ ` block into (command, expected output) pairs."""
    steps = []
    for line in block.splitlines(keepends=True):
        if line.startswith("$ "):
            steps.append([line[2:].rstrip("\n"), ""])
        elif steps:
            steps[-1][1] += line
        else:
            raise ValueError("an example block must start with a `$ ` command")
    return steps


def check_example(guide, number, directive, block, args):
    keys = parse_directive(directive)
    with tempfile.TemporaryDirectory(prefix="doc-example-") as scratch:
        folder = pathlib.Path(scratch)
        for program in ("mpxtone", "mpxset"):
            shutil.copy2(pathlib.Path(args.bin) / program, folder / program)
        shutil.copy2(args.settings, folder / "Settings")
        (folder / "tracks").mkdir()
        env = {"PATH": os.pathsep.join([str(folder), str(pathlib.Path(args.mpxcheck).parent),
                                        "/usr/bin", "/bin"]),
               "TESTS": args.tests, "PYTHON": args.python, "HOME": scratch}
        for step in keys["setup"]:
            output = run(step, folder, env)
        if keys["run"] is not None:
            answers = keys["answers"].split(",") if keys["answers"] else []
            stdin = "".join(a + "\n" for a in answers)
            steps = [(keys["run"], unecho(block, answers), stdin)]
        else:
            steps = [(command, expected, "") for command, expected in commands_of(block)]
        failures = []
        for command, expected, stdin in steps:
            output = run(command, folder, env, stdin)
            if not matches(expected, output):
                failures.append(f"{guide}, example {number}: `{command}` printed\n{output}"
                                f"--- but the guide shows\n{expected}")
        return failures


def main():
    parser = argparse.ArgumentParser()
    for option in ("--bin", "--mpxcheck", "--settings", "--tests", "--python"):
        parser.add_argument(option, required=True)
    parser.add_argument("guides", nargs="+")
    args = parser.parse_args()
    for name in ("bin", "mpxcheck", "settings", "tests"):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    failures = []
    checked = 0
    for guide in args.guides:
        text = pathlib.Path(guide).read_text(encoding="utf-8")
        for number, found in enumerate(DIRECTIVE.finditer(text), 1):
            failures += check_example(pathlib.Path(guide).name, number, found.group(1),
                                      found.group(2), args)
            checked += 1
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"doc_examples: {checked} example(s) run, {len(failures)} differ")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
