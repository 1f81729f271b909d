#!/usr/bin/env python3
"""Our hashes, ciphers and RSA against openssl's speed, measured so that load cancels.

Every case is measured in short alternating turns: zrcryptobench on the case
alone, then `openssl speed` on the same work, then ours again, then openssl
once more, then ours a third time. The work: 16 KiB buffers for the digests
and AES, openssl with AES-NI and the SHA extensions masked off (the rest of
its assembly stays) and then as shipped; RSA-2048 sign and verify, openssl
as shipped and then, for information, without AVX-512 IFMA. Each openssl
run is set against the mean of the two turns of ours around it, so load
that rises or falls across a round weighs on both sides alike. Both sides
count CPU time, not wall time: Google Benchmark's cpu_time is the process's
CPU time, and openssl speed divides by its user CPU time unless told
-elapsed. The table shows the median of the rounds' ratios. Every child's
CPU time is also taken from wait4, and a turn that got less than half a
core while it ran is reported (its ratio still counts).

Exits 1 when a goal is missed or a case was not measured. With --smoke it
makes one short round and judges only that every case was measured (for CI,
where the timing of a shared machine proves nothing).

    python3 bench/crypto_vs_openssl.py [--smoke] [--rounds N] [build/bench/zrcryptobench]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

# Turns off AES-NI (bit 57 of the first word) and the SHA extensions (bit 29
# of the third).
MASK = "~0x200000000000000:~0x20000000"
# The same and AVX-512 IFMA (bit 21 of the third word), whose 52-bit
# multiply-adds openssl's RSA takes where the processor has them. The RSA
# goals stand against openssl as shipped; this figure is for information.
MASK_IFMA = "~0x200000000000000:~0x20200000"

# (label, our benchmark, openssl algorithm, kind, goal)
# kind "throughput": ours / masked openssl's bytes per CPU second must be >= goal.
# kind "shipped": ours / openssl's as shipped must be >= goal (our code for
#   the processor's own instructions against openssl's).
# kind "sign" / "verify": our CPU time / openssl's must be <= goal.
CASES = [
    ("SHA-256, 16 KiB", "BM_Sha256/0", "sha256", "throughput", 0.8),
    ("SHA-256, 16 KiB, SHA extensions", "BM_Sha256/1", "sha256", "shipped", 0.9),
    ("MD5, 16 KiB", "BM_Md5", "md5", "throughput", 0.95),
    ("AES-128 ECB buffer, 16 KiB", "BM_AesEncryptBuffer/128/0", "aes-128-ecb", "throughput", 0.9),
    ("AES-128 ECB buffer, 16 KiB, AES-NI", "BM_AesEncryptBuffer/128/1", "aes-128-ecb", "shipped",
     0.9),
    ("AES-256 ECB buffer, 16 KiB", "BM_AesEncryptBuffer/256/0", "aes-256-ecb", "throughput", 0.9),
    ("AES-256 ECB buffer, 16 KiB, AES-NI", "BM_AesEncryptBuffer/256/1", "aes-256-ecb", "shipped",
     0.9),
    ("RSA-2048 private, no pool", "BM_RsaPrivateEncryptBlock/2048", "rsa2048", "sign", 1.5),
    ("RSA-2048 private, blinded", "BM_RsaPrivateDecryptBlock/2048", "rsa2048", "sign", 1.5),
    ("RSA-2048 public, e = 65537", "BM_RsaPublicDecryptBlock/2048", "rsa2048", "verify", 1.5),
]


def run(command, env=None):
    """stdout of the child and its (CPU seconds, wall seconds), from wait4."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=out, stderr=err, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if child.returncode != 0:
            sys.exit(f"{' '.join(command)} failed:\n{err.read().decode(errors='replace')}")
        return out.read().decode(), (usage.ru_utime + usage.ru_stime, wall)


def ours(binary, names, min_time):
    """Benchmark name -> (bytes per CPU second or None, CPU seconds per iteration)."""
    pattern = "^(" + "|".join(names) + ")$"
    text, usage = run([binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}",
                       f"--benchmark_filter={pattern}"])
    # A filter that matches nothing prints no report at all.
    report = json.loads(text) if text.strip() else {"benchmarks": []}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    results = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" or "cpu_time" not in b:
            continue
        seconds_each = b["cpu_time"] * scale[b["time_unit"]]
        # bytes_per_second is per wall second; the byte count over CPU time
        # is what stands against openssl's per-CPU-second figures.
        rate = None
        if b.get("bytes_per_second"):
            rate = b["bytes_per_second"] * b["real_time"] / b["cpu_time"]
        results[b["name"]] = (rate, seconds_each)
    return results, usage


def openssl_speed(arguments, masked, seconds):
    """+F lines: name -> bytes per CPU second; +F2 lines: bits -> (sign/s, verify/s).

    masked is False, True (MASK) or the mask itself."""
    env = dict(os.environ)
    if masked:
        env["OPENSSL_ia32cap"] = MASK if masked is True else masked
    else:
        env.pop("OPENSSL_ia32cap", None)
    out, usage = run(["openssl", "speed", "-mr", "-seconds", str(seconds)] + arguments, env)
    rates, rsa = {}, {}
    for line in out.splitlines():
        fields = line.split(":")
        if fields[0] == "+F" and len(fields) >= 4:
            rates[fields[2].lower()] = float(fields[-1])
        elif fields[0] == "+F2" and len(fields) >= 5:
            rsa[int(fields[2])] = (float(fields[3]), float(fields[4]))
    return rates, rsa, usage


def turns(cases):
    """The cases grouped by openssl run: (algorithm, kind group, cases)."""
    groups = {}
    for case in cases:
        key = (case[2], "throughput" if case[3] in ("throughput", "shipped") else "rsa")
        groups.setdefault(key, []).append(case)
    return [(key[0], key[1], group) for key, group in groups.items()]


def mean(a, b):
    return (a + b) / 2 if a is not None and b is not None else None


def one_round(binary, min_time, seconds, starved):
    """Case label -> (ours, openssl masked or without IFMA, openssl shipped, ratio, other ratio).

    Each openssl run sits between two turns of ours, and is set against the
    mean of those two: load that rises or falls across the three turns
    weighs on both sides of the ratio alike."""
    row = {}
    for algorithm, group_kind, group in turns(CASES):
        names = [c[1] for c in group]
        mine, usages = [], []
        for turn in range(3):
            result, usage = ours(binary, names, min_time)
            mine.append(result)
            usages.append(("ours " + algorithm, usage))
            if turn == 2:
                break
            if group_kind == "throughput":
                mask = True if turn == 0 else False
                rates, _, usage = openssl_speed(["-bytes", "16384", "-evp", algorithm], mask,
                                                seconds)
                figures = rates.get(algorithm)
            else:
                mask = False if turn == 0 else MASK_IFMA
                _, rsa, usage = openssl_speed([algorithm], mask, seconds)
                figures = rsa.get(int(algorithm[3:]), (None, None))
            if turn == 0:
                first = figures
            else:
                second = figures
            usages.append((f"openssl {algorithm} ({mask or 'as shipped'})", usage))
        for what, (cpu, wall) in usages:
            if wall > 0.1 and cpu / wall < 0.5:
                starved.append(f"{what}: {cpu:.2f} s CPU in {wall:.2f} s")

        for label, name, _, kind, _ in group:
            if any(name not in m for m in mine):
                row[label] = None
                continue
            # Our figure beside the first openssl run and beside the second.
            if kind in ("throughput", "shipped"):
                near_first = mean(mine[0][name][0], mine[1][name][0])
                near_second = mean(mine[1][name][0], mine[2][name][0])
                masked, shipped = first, second
                to_masked = near_first / masked if near_first and masked else None
                to_shipped = near_second / shipped if near_second and shipped else None
                if kind == "throughput":
                    row[label] = (near_first, masked, shipped, to_masked, to_shipped)
                else:
                    row[label] = (near_second, masked, shipped, to_shipped, None)
            else:
                column = 0 if kind == "sign" else 1
                near_first = mean(mine[0][name][1], mine[1][name][1])
                near_second = mean(mine[1][name][1], mine[2][name][1])
                shipped = 1.0 / first[column] if first[column] else None
                plain = 1.0 / second[column] if second[column] else None
                row[label] = (near_first, plain, shipped,
                              near_first / shipped if shipped else None,
                              near_second / plain if plain else None)
    return row


def show(value, kind):
    if value is None:
        return "-"
    if kind in ("throughput", "shipped"):
        return f"{value / 1e6:,.0f} MB/s"
    return f"{value * 1e3:.3f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/bench/zrcryptobench")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=int, default=1, help="openssl speed -seconds per turn")
    parser.add_argument("--min-time", default="0.3", help="--benchmark_min_time of our turns")
    parser.add_argument("--smoke", action="store_true",
                        help="one short round; only a case not measured fails")
    args = parser.parse_args()
    if args.smoke:
        args.rounds, args.seconds, args.min_time = 1, 1, "0.01"

    rounds, starved = [], []
    for r in range(args.rounds):
        print(f"round {r + 1} of {args.rounds}", file=sys.stderr)
        rounds.append(one_round(args.binary, args.min_time, args.seconds, starved))

    header = ["case", "ours", "openssl masked", "openssl shipped", "median ratio",
              "ratios by round", "goal", "result"]
    lines = [header]
    failed = False
    for label, name, algorithm, kind, goal in CASES:
        measured = [r[label] for r in rounds if r[label] is not None and r[label][3] is not None]
        if not measured:
            lines.append([label, "not measured", "-", "-", "-", "-", "", "missed"])
            failed = True
            continue
        ratios = [m[3] for m in measured]
        ratio = statistics.median(ratios)
        middle = sorted(measured, key=lambda m: m[3])[(len(measured) - 1) // 2]
        # The median of the other comparison's ratios, for information.
        others = [m[4] for m in measured if m[4] is not None]
        other = f" ({statistics.median(others):.2f}x)" if others else ""
        if kind in ("throughput", "shipped"):
            met = ratio >= goal
            goal_text = f">= {goal}x throughput" + (" of shipped" if kind == "shipped" else "")
            masked = show(middle[1], kind)
            shipped = show(middle[2], kind) + other
        else:
            met = ratio <= goal
            goal_text = f"<= {goal:g}x time"
            masked = show(middle[1], kind) + (other[:-1] + ", no IFMA)" if other else "")
            shipped = show(middle[2], kind)
        if not args.smoke:
            failed |= not met
        lines.append([label, show(middle[0], kind), masked, shipped, f"{ratio:.2f}",
                      " ".join(f"{x:.2f}" for x in ratios), goal_text,
                      ("met" if met else "missed") + (" (not judged)" if args.smoke else "")])
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for line in lines:
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
    for note in starved:
        print(f"note: little CPU for {note}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
