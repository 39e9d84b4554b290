#!/usr/bin/env python3
"""Fails when README's option table of a tool and the tool's --help differ.

The help prints every default from the program's defaults record, and the
manual page is made from the help; the README's table is written by hand.
This holds the table to the help: the same options, each with the same
default ("(default X)." at the end of its help; an empty cell where the
help names none).

Usage: option_table_check.py PROGRAM README HEADING
  HEADING: the README section whose first table lists PROGRAM's options.
"""

import re
import subprocess
import sys

# Qt's own options, which the tables leave out.
BUILT_IN = {"help", "help-all", "version"}

OPTION_LINE = re.compile(r"^  (?:-\w, )?--([\w-]+)(?: <[^>]*>)?\s+(\S.*)$")
CONTINUATION = re.compile(r"^\s{4,}(\S.*)$")
DEFAULT_NOTE = re.compile(r"\(default ((?:[^()]|\([^()]*\))*)\)\.$")
CELL_BORDER = re.compile(r"(?<!\\)\|")


def help_defaults(help_text):
    """{option: default or ""} from the Options section of --help."""
    descriptions = {}
    current = None
    in_options = False
    for line in help_text.splitlines():
        if line.startswith("Options:"):
            in_options = True
            continue
        if not in_options:
            continue
        if line and not line.startswith(" "):
            break  # the Arguments section
        option = OPTION_LINE.match(line)
        if option:
            current = option.group(1)
            descriptions[current] = option.group(2)
        elif current and CONTINUATION.match(line):
            descriptions[current] += " " + line.strip()
    defaults = {}
    for name, description in descriptions.items():
        if name in BUILT_IN:
            continue
        note = DEFAULT_NOTE.search(description)
        defaults[name] = note.group(1) if note else ""
    return defaults


def readme_defaults(readme_text, heading):
    """{option: default cell} from the first option table under heading."""
    lines = readme_text.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == heading)
    except StopIteration:
        sys.exit(f"README has no heading {heading!r}")
    defaults = {}
    in_table = False
    for line in lines[start + 1:]:
        if line.startswith("#") and not in_table:
            break
        if not line.startswith("|"):
            if in_table:
                break
            continue
        cells = [cell.strip() for cell in CELL_BORDER.split(line.strip())[1:-1]]
        if cells[0] == "Option" or set(cells[0]) <= set("-: "):
            in_table = True
            continue
        name = re.match(r"`--([\w-]+)", cells[0])
        if not name:
            sys.exit(f"README: a row of the option table names no option: {line}")
        if name.group(1) in BUILT_IN:
            continue
        defaults[name.group(1)] = normal(cells[-1])
    if not defaults:
        sys.exit(f"README: no option table under {heading!r}")
    return defaults


def normal(cell):
    """A Markdown cell as the help would write it."""
    return cell.replace("`", "").replace("×", "x").replace("\\|", "|")


def main():
    program, readme, heading = sys.argv[1:4]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True,
                               text=True).stdout
    shown = help_defaults(help_text)
    with open(readme, encoding="utf-8") as file:
        written = readme_defaults(file.read(), heading)
    faults = []
    for name in sorted(set(shown) - set(written)):
        faults.append(f"--{name}: in --help, not in README's table")
    for name in sorted(set(written) - set(shown)):
        faults.append(f"--{name}: in README's table, not in --help")
    for name in sorted(set(shown) & set(written)):
        if shown[name] != written[name]:
            faults.append(f"--{name}: --help says default {shown[name]!r}, "
                          f"README's table {written[name]!r}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"README's table of {heading!r} names the {len(shown)} options of --help "
          f"with their defaults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
