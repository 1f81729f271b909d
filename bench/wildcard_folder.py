#!/usr/bin/env python3
"""A wildcard run over one large folder.

For each size, a fresh folder of that many small sources (one statement
each) is made and `zrcomp '*.zrs'` run in it once, with its standard output
thrown away; the wall time of the run, the sources compiled (the .zrc files
there afterwards) and the time per source are printed. A run that takes
longer than the time limit is stopped and reported with what it compiled by
then. The time per source staying flat from one size to the next is what
shows the run linear in the folder's size: a run that read its folder again
for every file would take time growing with the square of it.

A benchmark, not a test: nothing is judged.

Usage: wildcard_folder.py ZRCOMP [SIZE ...] [--limit SECONDS]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

DEFAULT_SIZES = [5000, 10000, 20000]


def make_folder(root, size):
    folder = os.path.join(root, "n%d" % size)
    os.mkdir(folder)
    for i in range(size):
        with open(os.path.join(folder, "s%05d.zrs" % i), "wb") as f:
            f.write(b"text a%d\r\n" % i)
    return folder


def run(zrcomp, folder, limit):
    start = time.monotonic()
    process = subprocess.Popen([zrcomp, "*.zrs"], cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        code = process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        code = None
    seconds = time.monotonic() - start
    compiled = sum(1 for name in os.listdir(folder) if name.endswith(".zrc"))
    return code, seconds, compiled


def main(argv):
    args = argv[1:]
    limit = 3600.0
    if "--limit" in args:
        at = args.index("--limit")
        limit = float(args[at + 1])
        del args[at:at + 2]
    if not args:
        print(__doc__)
        return 2
    zrcomp = os.path.abspath(args[0])
    sizes = [int(a) for a in args[1:]] or DEFAULT_SIZES
    root = tempfile.mkdtemp(prefix="zrwildcard")
    try:
        print("%8s %10s %10s %14s  %s" % ("sources", "seconds", "compiled", "ms per source",
                                           "exit"))
        for size in sizes:
            folder = make_folder(root, size)
            code, seconds, compiled = run(zrcomp, folder, limit)
            per = seconds * 1000.0 / compiled if compiled else float("nan")
            print("%8d %10.2f %10d %14.3f  %s" % (size, seconds, compiled, per,
                                                   "stopped" if code is None else code))
            sys.stdout.flush()
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
