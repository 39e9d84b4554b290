#!/usr/bin/env python3
"""Fails on an include against the direction of the layers.

The driver's subsystems build on each other one way (the protocol's rules,
then device, then protocol and lists, then image, then the driver object),
and the tools stand apart: dvp-host knows the library only through its
public header and the rules (src/rules, a static library without any state
of the driver, which it links so that the driver and it judge every reply
alike), and dvp-sim knows nothing of the driver at all, so that it stays an
independent peer. Every header lies under one include root, so the compiler
does not keep these directions; this check does.

Usage: layering_check.py SOURCE_DIR
"""

import pathlib
import re
import sys

PUBLIC = "include"
RULES = "src/rules"

# Layer -> the layers its files may include (its own is always allowed).
ALLOWED = {
    "src/rules": {PUBLIC},
    "src/device": {PUBLIC, "src/rules"},
    "src/protocol": {PUBLIC, "src/rules", "src/device"},
    "src/lists": {PUBLIC, "src/rules", "src/device"},
    "src/image": {PUBLIC, "src/rules", "src/device", "src/protocol"},
    "src/driver": {PUBLIC, "src/rules", "src/device", "src/protocol", "src/lists", "src/image"},
    "tools/common": set(),
    "tools/win32": {"tools/common"},
    "tools/sim": {"tools/common", "tools/win32"},
    # dvp-host's rooms, bottom up: a room builds on the ones below it only.
    "tools/host/link": {"tools/common", "tools/win32"},
    "tools/host/line": {PUBLIC, RULES, "tools/common", "tools/host/link"},
    "tools/host/model": {PUBLIC, "tools/common"},
    "tools/host/presentation": {PUBLIC, RULES, "tools/common", "tools/host/model",
                                "tools/host/line"},
    "tools/host/serve": {PUBLIC, RULES, "tools/common", "tools/host/link", "tools/host/line",
                         "tools/host/model"},
    "tools/host/commands": {PUBLIC, RULES, "tools/common", "tools/win32", "tools/host/link",
                            "tools/host/line", "tools/host/model", "tools/host/presentation",
                            "tools/host/serve"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCES = ("*.h", "*.cpp")


def layer_of_include(name, own_layer):
    """The layer an include names; a bare name is the public header or a
    neighbour in the including file's own directory."""
    parts = name.split("/")
    if name == "dvp_driver.h":
        return PUBLIC
    if parts[:2] == ["tools", "host"] and len(parts) > 3:
        return "tools/host/" + parts[2]
    if parts[0] == "tools" and len(parts) > 2:
        return "tools/" + parts[1]
    if len(parts) > 1 and "src/" + parts[0] in ALLOWED:
        return "src/" + parts[0]
    if len(parts) == 1:
        return own_layer
    return None


def describe(layer):
    return {PUBLIC: "the public header", None: "unknown"}.get(layer, layer)


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for top in ("src", "tools"):
        for pattern in SOURCES:
            for path in sorted((root / top).rglob(pattern)):
                relative = path.relative_to(root)
                depth = 3 if relative.parts[:2] == ("tools", "host") else 2
                layer = "/".join(relative.parts[:depth])
                if layer not in ALLOWED:
                    faults.append(f"{relative}: {layer} has no place among the layers "
                                  f"of {pathlib.Path(__file__).name}")
                    continue
                for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                    target = layer_of_include(name, layer)
                    if target == layer:
                        continue
                    if target not in ALLOWED[layer]:
                        faults.append(f"{relative}: includes \"{name}\" ({describe(target)}), "
                                      f"against the layers: {layer} may include "
                                      f"{', '.join(map(describe, sorted(ALLOWED[layer]))) or 'nothing else'}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print("every include of src/ and tools/ follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
