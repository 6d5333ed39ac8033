#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a treemap SVG as a browser's parser would and checks its tiles.

Every tile lies inside its folder's tile, no two tiles of one folder overlap, and each tile's
area is its share of what its folder's tiles cover (within a pixel's rounding of its edges).
Prints a "path: ..." and a "what: ..." line per tile (its title's first and last lines) and one "error: ..." line per
fault; exits 1 when there is a fault.
"""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
EPS = 0.02
errors = []


def rect_of(element):
    return tuple(float(element.get(k)) for k in ("x", "y", "width", "height"))


def bytes_of(element):
    title = element.find(NS + "title")
    if title is None or title.text is None:
        errors.append("a tile without a title")
        return 0, ""
    lines = title.text.split("\n")
    print("path: " + lines[0])
    print("what: " + lines[-1])
    found = re.search(r"\(([\d,]+) bytes\)$", lines[-1])
    if not found:
        errors.append("no size in the title: " + title.text)
        return 0, lines[0]
    return int(found.group(1).replace(",", "")), lines[0]


def inside(inner, outer):
    return (inner[0] >= outer[0] - EPS and inner[1] >= outer[1] - EPS
            and inner[0] + inner[2] <= outer[0] + outer[2] + EPS
            and inner[1] + inner[3] <= outer[1] + outer[3] + EPS)


def overlap(a, b):
    return (a[0] < b[0] + b[2] - EPS and b[0] < a[0] + a[2] - EPS
            and a[1] < b[1] + b[3] - EPS and b[1] < a[1] + a[3] - EPS)


def check_group(group):
    rects = [child for child in group if child.tag == NS + "rect"]
    if not rects:
        errors.append("a folder group without its tile")
        return 0
    outer = rect_of(rects[0])
    bytes_of(rects[0])
    tiles = []
    for child in group:
        if child.tag == NS + "g":
            first = child.find(NS + "rect")
            tiles.append((rect_of(first), bytes_of_quiet(first), child))
        elif child.tag == NS + "rect" and child is not rects[0]:
            tiles.append((rect_of(child), bytes_of(child)[0], None))
    for r, _, _ in tiles:
        if not inside(r, outer):
            errors.append("tile %s outside its folder %s" % (r, outer))
    for i in range(len(tiles)):
        for j in range(i + 1, len(tiles)):
            if overlap(tiles[i][0], tiles[j][0]):
                errors.append("tiles %s and %s overlap" % (tiles[i][0], tiles[j][0]))
    area = sum(r[2] * r[3] for r, _, _ in tiles)
    total = sum(b for _, b, _ in tiles)
    for r, b, _ in tiles:
        if total == 0:
            break
        share = b / total * area
        if abs(r[2] * r[3] - share) > 0.5 * (r[2] + r[3]) + 1e-3 * area:
            errors.append("tile %s has area %.2f, its share is %.2f" % (r, r[2] * r[3], share))
    count = len(tiles) + 1
    for _, _, sub in tiles:
        if sub is not None:
            count += check_group(sub) - 1
    return count


def bytes_of_quiet(element):
    # The group's own tile is printed when the group is checked.
    title = element.find(NS + "title")
    found = re.search(r"\(([\d,]+) bytes\)$", title.text if title is not None else "")
    return int(found.group(1).replace(",", "")) if found else 0


def main():
    root = ET.parse(sys.argv[1]).getroot()
    if root.tag != NS + "svg":
        errors.append("not an SVG document")
    groups = [child for child in root if child.tag == NS + "g" and child.get("class") == "folder"]
    if len(groups) != 1:
        errors.append("%d maps instead of one" % len(groups))
    tiles = sum(check_group(g) for g in groups)
    print("tiles: %d" % tiles)
    for error in errors[:20]:
        print("error: " + error)
    return 1 if errors else 0


sys.exit(main())
