#!/usr/bin/env python3
"""Fails on a link of a Markdown file that lands nowhere.

Every `[text](#heading)` must name a heading of its own file, every
`[text](file.md#heading)` one of that file, by the anchor a Markdown
renderer gives the heading (lowercase, punctuation dropped, spaces as
hyphens, a repeated heading numbered); every relative link must name a file
or folder of the repository. Links out of the repository are not followed.
Text in code blocks and code spans is no link.

Usage: doc_links_check.py SOURCE_DIR
"""

import pathlib
import re
import sys

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+).*?\1")
LINK = re.compile(r"\[(?:[^\[\]]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
OUTSIDE = re.compile(r"^[a-z][a-z0-9+.-]*:", re.I)  # http:, mailto: and the like


def prose_lines(path):
    """(line number, line) outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def anchor_of(title):
    text = CODE_SPAN.sub(lambda m: m.group(0).strip("`"), title)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link's text stays
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    found = set()
    for _, line in prose_lines(path):
        heading = HEADING.match(line)
        if not heading:
            continue
        anchor = anchor_of(heading.group(2))
        count = seen.get(anchor, 0)
        seen[anchor] = count + 1
        found.add(anchor if count == 0 else f"{anchor}-{count}")
    return found


def broken_links(path, root):
    for number, line in prose_lines(path):
        for match in LINK.finditer(CODE_SPAN.sub("", line)):
            target = match.group(1)
            if OUTSIDE.match(target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path
            if root not in linked.parents and linked != root:
                yield number, target, "leads out of the repository"
            elif not linked.exists():
                yield number, target, "names no file"
            elif anchor and (linked.suffix != ".md" or anchor not in anchors(linked)):
                yield number, target, f"names no heading of {linked.relative_to(root)}"


def markdown_files(root):
    for path in sorted(root.rglob("*.md")):
        parts = path.relative_to(root).parts
        if not any(p.startswith((".", "build", "out")) for p in parts[:-1]):
            yield path


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} SOURCE_DIR")
    root = pathlib.Path(sys.argv[1]).resolve()
    failures = [f"{path.relative_to(root)}:{number}: ({target}) {why}"
                for path in markdown_files(root)
                for number, target, why in broken_links(path, root)]
    for failure in failures:
        print(failure, file=sys.stderr)
    checked = len(list(markdown_files(root)))
    if failures:
        sys.exit(f"{len(failures)} links land nowhere")
    print(f"every link of the {checked} Markdown files lands")


if __name__ == "__main__":
    main()
