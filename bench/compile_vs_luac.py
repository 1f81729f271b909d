#!/usr/bin/env python3
"""A whole compile against a peer, in one run.

zrcomp against `luac5.4 -o` followed by `gzip -9` of its output, on the same
program written in each language, in two workloads: the bench generator's
scripts (a few statement shapes repeated) and scripts of mostly distinct
names where every fifth line brings two new strings. Both sides are timed
the same way: each program is a direct child of this script, and its CPU
time (user and system) is the kernel's own accounting of that child
(wait4), so no wrapper or shell is charged to either side. The pairs are
interleaved, the order within a pair alternating, and the ratio reported
is the median of the pairs' ratios, so that load on the machine cancels.
Wall times are shown beside. Peak memory is the kernel's maximum resident
set of each program, taken in separate runs under GNU time on both sides
(a small parent: a child of this interpreter would inherit its peak).

Usage: compile_vs_luac.py ZRCOMP ZRGENSOURCE [PAIRS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GENERATOR_SIZES = [256 << 10, 2 << 20]  # the generator sizes of the compile benchmarks
DISTINCT_LINES = [5000, 40000, 97000]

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


def generator_lua(size):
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


def distinct_sources(lines):
    """The same program in both languages: names mostly distinct (a few
    repeat, as the functions called), two new strings every fifth line, a
    comment or a blank line now and then."""
    zr, lua = [], []
    for i in range(lines):
        j, k = i // 3, i % 97
        shape = i % 7
        if shape == 0:
            zr.append('t%d = a%d+b%d*3\r\n' % (i, i, j))
            lua.append('t%d = a%d+b%d*3\n' % (i, i, j))
        elif shape == 1:
            zr.append('f%d 1, "two", a%d\r\n' % (k, j))
            lua.append('f%d(1, "two", a%d)\n' % (k, j))
        elif shape == 2:
            zr.append('inc c%d 2\r\n' % i)
            lua.append('c%d = c%d + 2\n' % (i, i))
        elif shape == 3:
            zr.append('local v%d = @n%d // note\r\n' % (i, j))
            lua.append('v%d = n%d -- note\n' % (i, j))
        elif shape == 4:
            zr.append('text "s%da" "s%db"\r\n' % (i, i))
            lua.append('text("s%da", "s%db")\n' % (i, i))
        elif shape == 5:
            zr.append('x%d = g%d(t%d, 2)\r\n' % (i, k, i - 5))
            lua.append('x%d = g%d(t%d, 2)\n' % (i, k, i - 5))
        else:
            zr.append('; c\r\n' if i % 2 else '\r\n')
            lua.append('-- c\n' if i % 2 else '\n')
    return ''.join(zr).encode(), ''.join(lua).encode()


def child(argv, cwd, stdout=subprocess.DEVNULL):
    """CPU seconds (the child's own user and system time) and wall seconds
    of one direct child."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit('failed: %s (status %d)' % (' '.join(argv), process.returncode))
    return usage.ru_utime + usage.ru_stime, wall


class Sides:
    def __init__(self, zrcomp, luac, gzip, work):
        self.zrcomp, self.luac, self.gzip, self.work = zrcomp, luac, gzip, work

    def ours(self):
        return child([self.zrcomp, 'gen.zrs'], self.work)

    def peer(self, compress=True):
        cpu, wall = child([self.luac, '-o', 'gen.luac', 'gen.lua'], self.work)
        if compress:
            with open(os.path.join(self.work, 'gen.luac.gz'), 'wb') as out:
                cpu2, wall2 = child([self.gzip, '-9', '-c', 'gen.luac'], self.work, out)
            cpu, wall = cpu + cpu2, wall + wall2
        return cpu, wall

    def peak(self, argv, stdout=subprocess.DEVNULL):
        report = os.path.join(self.work, 'peak.txt')
        subprocess.run(['/usr/bin/time', '-f', '%M', '-o', report] + argv, cwd=self.work,
                       stdout=stdout, stderr=subprocess.DEVNULL, check=True)
        with open(report) as f:
            return int(f.read().split()[-1]) * 1024

    def peaks(self, compress=True):
        ours = self.peak([self.zrcomp, 'gen.zrs'])
        theirs = self.peak([self.luac, '-o', 'gen.luac', 'gen.lua'])
        if compress:
            with open(os.path.join(self.work, 'gen.luac.gz'), 'wb') as out:
                theirs = max(theirs, self.peak([self.gzip, '-9', '-c', 'gen.luac'], out))
        return ours, theirs


def measure(sides, pairs, compress=True):
    """Medians over interleaved pairs: each side's CPU, the pairs' CPU and
    wall ratios."""
    ours, theirs, cpuRatios, wallRatios = [], [], [], []
    for i in range(pairs):
        if i % 2 == 0:
            mine = sides.ours()
            peer = sides.peer(compress)
        else:
            peer = sides.peer(compress)
            mine = sides.ours()
        ours.append(mine[0])
        theirs.append(peer[0])
        cpuRatios.append(mine[0] / max(peer[0], 1e-6))
        wallRatios.append(mine[1] / max(peer[1], 1e-9))
    return (statistics.median(ours), statistics.median(theirs),
            statistics.median(cpuRatios), statistics.median(wallRatios))


def write(work, name, data):
    with open(os.path.join(work, name), 'wb') as f:
        f.write(data)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zrcomp, gensource = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    luac, gzip = shutil.which('luac5.4'), shutil.which('gzip')
    if not luac or not gzip or not os.path.exists('/usr/bin/time'):
        sys.exit('luac5.4, gzip and GNU time are needed (make setup installs them)')
    work = tempfile.mkdtemp(prefix='zrb.')
    sides = Sides(zrcomp, luac, gzip, work)
    try:
        workloads = []
        for size in GENERATOR_SIZES:
            source = subprocess.run([gensource, str(size)], check=True,
                                    stdout=subprocess.PIPE).stdout
            workloads.append(('generator', '%d B' % len(source), source,
                              generator_lua(len(source)).encode()))
        for lines in DISTINCT_LINES:
            source, lua = distinct_sources(lines)
            workloads.append(('distinct', '%d lines' % lines, source, lua))

        print('CPU times are medians of %d interleaved pairs; ratios are medians of the '
              'pairs\' ratios (zrcomp / luac+gzip)' % pairs)
        print('%-10s %-12s %10s %10s %12s %8s %8s %10s %10s' %
              ('workload', 'source', 'bytes', 'zrcomp ms', 'luac+gz ms', 'CPU x',
               'wall x', 'zr peak', 'luac peak'))
        slopes = {}
        for kind, label, source, lua in workloads:
            write(work, 'gen.zrs', source)
            write(work, 'gen.lua', lua)
            mine, peer, cpuRatio, wallRatio = measure(sides, pairs)
            ourPeak, theirPeak = sides.peaks()
            slopes.setdefault(kind, []).append((len(source), ourPeak))
            print('%-10s %-12s %10d %10.1f %12.1f %8.2f %8.2f %7.1f MB %7.1f MB' %
                  (kind, label, len(source), mine * 1e3, peer * 1e3, cpuRatio, wallRatio,
                   ourPeak / 1e6, theirPeak / 1e6))

        # The fixed cost: one statement against luac on one line.
        write(work, 'gen.zrs', b'x = 1\r\n')
        write(work, 'gen.lua', b'x = 1\n')
        mine, peer, cpuRatio, wallRatio = measure(sides, max(pairs, 5) * 3, compress=False)
        print('%-10s %-12s %10d %10.2f %12.2f %8.2f %8.2f   (against luac alone)' %
              ('one line', '1 statement', 7, mine * 1e3, peer * 1e3, cpuRatio, wallRatio))

        for kind, points in slopes.items():
            (small, smallPeak), (large, largePeak) = points[0], points[-1]
            slope = (largePeak - smallPeak) / (large - small)
            print('zrcomp peak memory, %s: %.1f MB fixed, %.1f bytes per source byte above it' %
                  (kind, (smallPeak - slope * small) / 1e6, slope))
        print('goals: CPU ratio <= 1.0 on the distinct workload; <= 8 bytes per source byte; '
              'one statement <= 2x luac')
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
