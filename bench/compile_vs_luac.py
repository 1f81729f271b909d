#!/usr/bin/env python3
"""A whole compile against a peer, in one run.

zrcomp on the bench generator's scripts against `luac5.4 -o` followed by
`gzip -9` of its output on a Lua text of the same size: the median of
interleaved pairs of wall times, and each program's peak memory (the
kernel's maximum resident set of the process) against the size of its
source. Usage: compile_vs_luac.py ZRCOMP ZRGENSOURCE [PAIRS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [256 << 10, 2 << 20]  # the generator sizes of the compile benchmarks

# A Lua statement mix like the generator's: assignments, calls with strings
# and indexing, arithmetic, comments, blank lines.
LUA_LINES = [
    'total = a + b * 3 - f(x, 2)\n',
    'myproc(1, "two", a[i][j]) -- a comment after code\n',
    'text = "C:\\\\data\\tfile" .. count\n',
    '\n-- a comment line\n',
    'x = 5 ; y = (x + 1) * 2\n',
    'counter = (counter or 0) + 2\n',
    'consolewrite(\'single \\\' quoted\')\n',
    'v = t.name and t.name.sizex or 0\n',
]


def lua_source(size):
    out, n, i = [], 0, 0
    while n < size:
        line = LUA_LINES[i % len(LUA_LINES)]
        out.append(line)
        n += len(line)
        i += 1
    # Functions the calls name, so the text would also run.
    return 'function f(a, b) return a end\nfunction myproc() end\n' \
           'function consolewrite() end\na, b, x, i, j, count = 1, 2, 3, 1, 1, 0\n' \
           'a = {{1}}\nt = {}\n' + ''.join(out)


def run(argv, cwd):
    """Wall time and peak resident bytes of one process. The peak is taken
    by GNU time, a small process: the kernel's figure for a child forked
    from this interpreter would include the interpreter's own pages."""
    report = os.path.join(cwd, 'peak.txt')
    start = time.perf_counter()
    status = subprocess.call(['/usr/bin/time', '-f', '%M', '-o', report] + argv, cwd=cwd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit('failed: %s (status %d)' % (' '.join(argv), status))
    with open(report) as f:
        return elapsed, int(f.read().split()[-1]) * 1024


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zrcomp, gensource = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    luac, gzip = shutil.which('luac5.4'), shutil.which('gzip')
    if not luac or not gzip or not os.path.exists('/usr/bin/time'):
        sys.exit('luac5.4, gzip and GNU time are needed (make setup installs them)')
    work = tempfile.mkdtemp(prefix='zrbench.')
    try:
        peaks = []
        print('%-10s %12s %12s %8s %14s %14s' %
              ('source', 'zrcomp ms', 'luac+gzip ms', 'ratio', 'zrcomp peak', 'luac peak'))
        for size in SIZES:
            source = subprocess.run([gensource, str(size)], check=True,
                                    stdout=subprocess.PIPE).stdout
            with open(os.path.join(work, 'gen.zrs'), 'wb') as f:
                f.write(source)
            lua = lua_source(len(source)).encode()
            with open(os.path.join(work, 'gen.lua'), 'wb') as f:
                f.write(lua)
            ours, theirs, ourPeak, theirPeak = [], [], 0, 0
            for _ in range(pairs):
                t, peak = run([zrcomp, 'gen.zrs'], work)
                ours.append(t)
                ourPeak = max(ourPeak, peak)
                t1, peak1 = run([luac, '-o', 'gen.luac', 'gen.lua'], work)
                t2, _ = run(['sh', '-c', 'exec "$0" -9 -c gen.luac > gen.luac.gz', gzip], work)
                theirs.append(t1 + t2)
                theirPeak = max(theirPeak, peak1)
            mine, peer = statistics.median(ours), statistics.median(theirs)
            peaks.append((len(source), ourPeak))
            print('%-10d %12.1f %12.1f %8.2f %11.1f MB %11.1f MB' %
                  (len(source), mine * 1e3, peer * 1e3, mine / peer, ourPeak / 1e6,
                   theirPeak / 1e6))
        (small, smallPeak), (large, largePeak) = peaks[0], peaks[-1]
        slope = (largePeak - smallPeak) / (large - small)
        print('zrcomp peak memory: %.1f MB fixed, %.1f bytes per source byte above it'
              % ((smallPeak - slope * small) / 1e6, slope))
        print('targets: ratio <= 2.0 (goal 1.0); <= 8 bytes per source byte')
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
