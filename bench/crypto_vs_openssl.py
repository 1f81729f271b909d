#!/usr/bin/env python3
"""Our hashes, ciphers and RSA against openssl's speed, measured so that load cancels.

Every case is measured in short alternating turns: zrcryptobench on the case
alone, then `openssl speed` on the same work (16 KiB buffers for the digests
and AES, with AES-NI and the SHA extensions masked off so the rest of
openssl's assembly stays, and as shipped; RSA-2048 sign and verify as
shipped and, for information, without AVX-512 IFMA). The order of the two
sides flips from round to round. Both sides count CPU time, not wall time:
Google Benchmark's cpu_time is the process's CPU time, and openssl speed
divides by its user CPU time unless told -elapsed. A machine
that is busy elsewhere slows both sides of a turn alike, so each round gives
one ratio per case and the table shows the median of those ratios. Every
child's CPU time is also taken from wait4, and a turn that got less than
half a core while it ran is reported (its ratio still counts).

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


def one_round(binary, min_time, seconds, openssl_first, starved):
    """Case label -> (ours, openssl masked, openssl shipped, ratio), figures in the case's unit."""
    row = {}
    for algorithm, group_kind, group in turns(CASES):
        names = [c[1] for c in group]

        def measure_ours():
            mine, usage = ours(binary, names, min_time)
            return mine, [("ours " + algorithm, usage)]

        def measure_theirs():
            if group_kind == "throughput":
                arguments = ["-bytes", "16384", "-evp", algorithm]
                masked, _, u1 = openssl_speed(arguments, True, seconds)
                shipped, _, u2 = openssl_speed(arguments, False, seconds)
                return (masked.get(algorithm), shipped.get(algorithm)), [
                    ("openssl masked " + algorithm, u1), ("openssl " + algorithm, u2)]
            bits = int(algorithm[3:])
            _, rsa, u1 = openssl_speed([algorithm], False, seconds)
            _, plain, u2 = openssl_speed([algorithm], MASK_IFMA, seconds)
            return (rsa.get(bits, (None, None)), plain.get(bits, (None, None))), [
                ("openssl " + algorithm, u1), ("openssl without IFMA " + algorithm, u2)]

        if openssl_first:
            theirs, u_theirs = measure_theirs()
            mine, u_ours = measure_ours()
        else:
            mine, u_ours = measure_ours()
            theirs, u_theirs = measure_theirs()
        for what, (cpu, wall) in u_ours + u_theirs:
            if wall > 0 and cpu / wall < 0.5:
                starved.append(f"{what}: {cpu:.2f} s CPU in {wall:.2f} s")

        for label, name, _, kind, _ in group:
            if name not in mine:
                row[label] = None
                continue
            rate, seconds_each = mine[name]
            if kind in ("throughput", "shipped"):
                masked, shipped = theirs
                against = masked if kind == "throughput" else shipped
                row[label] = (rate, masked, shipped, rate / against if rate and against else None)
            else:
                column = 0 if kind == "sign" else 1
                per_second, plain_per_second = theirs[0][column], theirs[1][column]
                their_time = 1.0 / per_second if per_second else None
                plain_time = 1.0 / plain_per_second if plain_per_second else None
                # (ours, openssl without IFMA, openssl as shipped, ratio)
                row[label] = (seconds_each, plain_time, their_time,
                              seconds_each / their_time if their_time else None)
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
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=1, help="openssl speed -seconds per turn")
    parser.add_argument("--min-time", default="0.5", help="--benchmark_min_time of our turns")
    parser.add_argument("--smoke", action="store_true",
                        help="one short round; only a case not measured fails")
    args = parser.parse_args()
    if args.smoke:
        args.rounds, args.seconds, args.min_time = 1, 1, "0.01"

    rounds, starved = [], []
    for r in range(args.rounds):
        print(f"round {r + 1} of {args.rounds}", file=sys.stderr)
        rounds.append(one_round(args.binary, args.min_time, args.seconds, r % 2 == 1, starved))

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
        if kind in ("throughput", "shipped"):
            met = ratio >= goal
            goal_text = f">= {goal}x throughput" + (" of shipped" if kind == "shipped" else "")
            shipped = show(middle[2], kind) + \
                f" ({statistics.median(m[0] / m[2] for m in measured):.2f}x)"
            masked = show(middle[1], kind)
        else:
            met = ratio <= goal
            goal_text = f"<= {goal:g}x time"
            plain = [m[0] / m[1] for m in measured if m[1]]
            masked = show(middle[1], kind) + (f" ({statistics.median(plain):.2f}x, no IFMA)"
                                               if plain else "")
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
