#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Mutates ncdu JSON exports and compares kestova-scan --import with a strict JSON parser.

    scripts/ncdu-json-mutations.py KESTOVA_SCAN SEED.json... [--count N] [--seed S] [--keep DIR]

The oracle is Python's json module, held to RFC 8259 where it is lenient: NaN and Infinity are
refused, and so is a key that is not valid UTF-8 or that names a counted field (asize, dsize,
dev, ino, nlink, items, name, mtime, hlnkc, read_error, notreg, excluded) twice in one object.
Names may hold raw bytes that are not UTF-8, as ncdu writes them, so string values are decoded
with surrogateescape.

Prints every mutation that the oracle refuses but the import accepts (the faults), counts the
ones refused only by the import (the format's own rules: sizes, names, nesting), and exits 1
when there is a fault. With --keep, the faulty files are written to DIR.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

COUNTED = {"asize", "dsize", "dev", "ino", "nlink", "items", "name", "mtime", "hlnkc",
           "read_error", "notreg", "excluded"}


class Refused(ValueError):
    pass


def pairs(items):
    seen = set()
    for key, _ in items:
        if any(0xd800 <= ord(ch) <= 0xdfff for ch in key):
            raise Refused("a key that is not UTF-8")
        if key in COUNTED and key in seen:
            raise Refused("a duplicate key " + key)
        seen.add(key)
    return dict(items)


def constant(name):
    raise Refused("not JSON: " + name)


def strict_accepts(data):
    try:
        json.loads(data.decode("utf-8", "surrogateescape"), object_pairs_hook=pairs,
                   parse_constant=constant)
        return True
    except (ValueError, RecursionError):
        return False


def mutate(data, rng):
    """One small damage of the kinds a careless editor or a broken writer makes."""
    kind = rng.randrange(8)
    at = rng.randrange(len(data))
    if kind == 0:  # a byte replaced
        return data[:at] + bytes([rng.randrange(256)]) + data[at + 1:]
    if kind == 1:  # a control byte inserted
        return data[:at] + bytes([rng.randrange(32)]) + data[at:]
    if kind == 2:  # a byte dropped
        return data[:at] + data[at + 1:]
    if kind == 3:  # a leading zero before a number
        digits = [i for i in range(len(data)) if data[i:i + 1].isdigit() and data[i - 1:i] == b":"]
        if digits:
            at = rng.choice(digits)
        return data[:at] + b"0" + data[at:]
    if kind == 4:  # a key's pair repeated in its object
        keys = [i for i in range(len(data)) if data[i:i + 2] == b',"']
        if not keys:
            return data
        start = rng.choice(keys)
        end = start + 1
        while end < len(data) and data[end] not in b",}":
            end += 1
        return data[:end] + data[start:end] + data[end:]
    if kind == 5:  # a byte inside a key replaced by a control byte
        keys = [i for i in range(len(data)) if data[i:i + 2] == b'{"' or data[i:i + 2] == b',"']
        if not keys:
            return data
        at = rng.choice(keys) + 2 + rng.randrange(3)
        return data[:at] + bytes([rng.randrange(32)]) + data[at + 1:]
    if kind == 6:  # a punctuation byte swapped for another
        return data[:at] + rng.choice([b",", b":", b"]", b"}", b"[", b"{", b'"', b" "]) + data[at + 1:]
    # a piece of a number or a word damaged
    return data[:at] + rng.choice([b"-", b"+", b".", b"e", b"E", b"1", b"00", b"tru"]) + data[at:]


def imports(scan, path):
    run = subprocess.run([scan, "--import", path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, timeout=60)
    return run.returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scan")
    parser.add_argument("seeds", nargs="+")
    parser.add_argument("--count", type=int, default=1200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    seeds = [open(path, "rb").read() for path in args.seeds]
    faults = stricter = refused = 0
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "mutant.json")
        for i in range(args.count):
            seed = rng.choice(seeds)
            data = mutate(seed, rng)
            with open(path, "wb") as f:
                f.write(data)
            oracle = strict_accepts(data)
            ours = imports(args.scan, path)
            refused += not oracle
            if ours and not oracle:
                faults += 1
                at = next((k for k in range(min(len(seed), len(data))) if seed[k] != data[k]),
                          min(len(seed), len(data)))
                print(f"accepted invalid JSON: mutation {i} at byte {at}: "
                      f"{data[max(0, at - 30):at + 30]!r}")
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    with open(os.path.join(args.keep, f"mutant-{i}.json"), "wb") as f:
                        f.write(data)
            elif oracle and not ours:
                stricter += 1
    print(f"{args.count} mutations: {refused} refused by strict JSON, {faults} of them imported "
          f"(faults); {stricter} valid JSON refused by the format's own rules")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
