#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The writes of bench/live.sh into DIR (made fresh): FILES files of 1 KiB in folders of 1,000,
# a sparse file of COPY_GB GiB copied, the first DELETE files deleted, and a folder of RENAME
# files renamed. Prints the seconds it took.
#
#   live-writer.py DIR FILES COPY_GB DELETE RENAME
import os, shutil, subprocess, sys, time

root, files, copy_gb, delete, rename = sys.argv[1], *map(int, sys.argv[2:6])
start = time.monotonic()
os.makedirs(root)
block = b"x" * 1024
for i in range(files):
    folder = os.path.join(root, "d%04d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(folder)
    with open(os.path.join(folder, "f%d" % i), "wb") as f:
        f.write(block)
sparse = os.path.join(root, "sparse")
with open(sparse, "wb") as f:
    f.truncate(copy_gb << 30)
    f.write(b"head")
subprocess.run(["cp", "--sparse=always", sparse, sparse + ".copy"], check=True)
for i in range(delete):
    os.unlink(os.path.join(root, "d%04d" % (i // 1000), "f%d" % i))
moved = os.path.join(root, "many")
os.mkdir(moved)
for i in range(rename):
    open(os.path.join(moved, "g%d" % i), "wb").close()
os.rename(moved, moved + ".renamed")
print("%.3f" % (time.monotonic() - start))
