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

Exits 1, naming each goal missed, when a median misses its goal (GOALS
below). A run of fewer than 3 pairs (CI's smoke run passes 1) prints its
figures but judges none: one pair on a shared machine proves nothing.

Usage: compile_vs_luac.py ZRCOMP ZRGENSOURCE [PAIRS]
       compile_vs_luac.py --self-test
"""
import io
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GENERATOR_SIZES = [256 << 10, 2 << 20]  # the generator sizes of the compile benchmarks
DISTINCT_LINES = [5000, 40000, 97000]

# The goals: zrcomp's CPU against luac+gzip on every size of the distinct
# workload, its peak memory per source byte on each workload, one statement
# against luac alone.
DISTINCT_CPU_GOAL = 1.0
BYTES_PER_SOURCE_BYTE_GOAL = 8.0
ONE_STATEMENT_GOAL = 2.0
GOALS = ('CPU ratio <= %g on the distinct workload; <= %g bytes per source byte; '
         'one statement <= %gx luac' %
         (DISTINCT_CPU_GOAL, BYTES_PER_SOURCE_BYTE_GOAL, ONE_STATEMENT_GOAL))
JUDGED_PAIRS = 3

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


def judge(distinct, slopes, one_statement):
    """The goals missed, one text each naming the goal and the figure.

    distinct: (workload label, median CPU ratio) for each distinct size;
    slopes: workload kind -> peak bytes per source byte; one_statement: the
    median CPU ratio of one statement against luac. A figure equal to its
    goal meets it."""
    missed = []
    for label, ratio in distinct:
        if ratio > DISTINCT_CPU_GOAL:
            missed.append('CPU ratio <= %g on the distinct workload: %.2f at %s' %
                          (DISTINCT_CPU_GOAL, ratio, label))
    for kind, slope in slopes:
        if slope > BYTES_PER_SOURCE_BYTE_GOAL:
            missed.append('<= %g bytes per source byte: %.1f on the %s workload' %
                          (BYTES_PER_SOURCE_BYTE_GOAL, slope, kind))
    if one_statement > ONE_STATEMENT_GOAL:
        missed.append('one statement <= %gx luac: %.2fx' % (ONE_STATEMENT_GOAL, one_statement))
    return missed


def verdict(missed, pairs, out=sys.stdout):
    """Prints the judgement and gives the exit status: 1 when a goal was
    missed in a run of enough pairs to judge."""
    if pairs < JUDGED_PAIRS:
        print('goals not judged: %d pair(s), %d needed' % (pairs, JUDGED_PAIRS), file=out)
        return 0
    for text in missed:
        print('missed goal: ' + text, file=out)
    if missed:
        return 1
    print('every goal met', file=out)
    return 0


def self_test():
    """The judgement on fixed figures, no timing."""
    met = [('5000 lines', 0.4), ('97000 lines', 1.0)]
    cases = [
        # (name, distinct, slopes, one statement, missed texts)
        ('every goal met at its limit', met, [('generator', 8.0), ('distinct', 3.2)], 2.0, []),
        ('slow at one distinct size', [('5000 lines', 0.9), ('97000 lines', 1.38)],
         [('distinct', 3.0)], 1.0,
         ['CPU ratio <= 1 on the distinct workload: 1.38 at 97000 lines']),
        ('memory', met, [('generator', 8.1), ('distinct', 2.0)], 1.0,
         ['<= 8 bytes per source byte: 8.1 on the generator workload']),
        ('one statement', met, [], 2.01, ['one statement <= 2x luac: 2.01x']),
        ('all at once', [('40000 lines', 1.2)], [('distinct', 9.5)], 3.0,
         ['CPU ratio <= 1 on the distinct workload: 1.20 at 40000 lines',
          '<= 8 bytes per source byte: 9.5 on the distinct workload',
          'one statement <= 2x luac: 3.00x']),
    ]
    failures = []
    for name, distinct, slopes, one, expected in cases:
        got = judge(distinct, slopes, one)
        if got != expected:
            failures.append('%s: %r, expected %r' % (name, got, expected))
    # (missed, pairs, exit status, the text's last line)
    verdicts = [
        ([], 9, 0, 'every goal met'),
        (['one statement <= 2x luac: 3.00x'], 9, 1, 'missed goal: one statement <= 2x luac: 3.00x'),
        (['one statement <= 2x luac: 3.00x'], JUDGED_PAIRS, 1,
         'missed goal: one statement <= 2x luac: 3.00x'),
        (['one statement <= 2x luac: 3.00x'], 1, 0, 'goals not judged: 1 pair(s), 3 needed'),
    ]
    for missed, pairs, status, last in verdicts:
        out = io.StringIO()
        got = verdict(missed, pairs, out)
        text = out.getvalue().splitlines()
        if got != status or not text or text[-1] != last:
            failures.append('verdict of %r with %d pairs: %d %r' % (missed, pairs, got, text))
    for failure in failures:
        print('self-test: ' + failure)
    if failures:
        return 1
    print('compile_vs_luac self-test: %d judgements, %d verdicts' % (len(cases), len(verdicts)))
    return 0


def write(work, name, data):
    with open(os.path.join(work, name), 'wb') as f:
        f.write(data)


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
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
        slopes, distinct = {}, []
        for kind, label, source, lua in workloads:
            write(work, 'gen.zrs', source)
            write(work, 'gen.lua', lua)
            mine, peer, cpuRatio, wallRatio = measure(sides, pairs)
            ourPeak, theirPeak = sides.peaks()
            slopes.setdefault(kind, []).append((len(source), ourPeak))
            if kind == 'distinct':
                distinct.append((label, cpuRatio))
            print('%-10s %-12s %10d %10.1f %12.1f %8.2f %8.2f %7.1f MB %7.1f MB' %
                  (kind, label, len(source), mine * 1e3, peer * 1e3, cpuRatio, wallRatio,
                   ourPeak / 1e6, theirPeak / 1e6))

        # The fixed cost: one statement against luac on one line.
        write(work, 'gen.zrs', b'x = 1\r\n')
        write(work, 'gen.lua', b'x = 1\n')
        mine, peer, oneRatio, wallRatio = measure(sides, max(pairs, 5) * 3, compress=False)
        print('%-10s %-12s %10d %10.2f %12.2f %8.2f %8.2f   (against luac alone)' %
              ('one line', '1 statement', 7, mine * 1e3, peer * 1e3, oneRatio, wallRatio))

        perByte = []
        for kind, points in slopes.items():
            (small, smallPeak), (large, largePeak) = points[0], points[-1]
            slope = (largePeak - smallPeak) / (large - small)
            perByte.append((kind, slope))
            print('zrcomp peak memory, %s: %.1f MB fixed, %.1f bytes per source byte above it' %
                  (kind, (smallPeak - slope * small) / 1e6, slope))
        print('goals: ' + GOALS)
        return verdict(judge(distinct, perByte, oneRatio), pairs)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
