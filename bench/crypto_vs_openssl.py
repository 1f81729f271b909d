#!/usr/bin/env python3
"""Our hashes, ciphers and RSA against openssl's speed, measured in one run.

Each round runs zrcryptobench and then `openssl speed` on the same work:
16 KiB buffers for the digests and AES (as shipped, and with AES-NI and the
SHA extensions masked off so the rest of openssl's assembly stays), and
RSA-2048 sign and verify. The table gives the median of the rounds' ratios
against the masked openssl; the shipped figures are for information only.
Exits 1 when a goal is missed or a case was not measured. With --smoke it
makes one short round and judges only that every case was measured (for CI,
where the timing of a shared machine proves nothing).

    python3 bench/crypto_vs_openssl.py [--smoke] [build/bench/zrcryptobench]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

# Turns off AES-NI (bit 57 of the first word) and the SHA extensions (bit 29
# of the third).
MASK = "~0x200000000000000:~0x20000000"

# (label, our benchmark, openssl algorithm, kind, goal)
# kind "throughput": ours / openssl bytes per second must be >= goal.
# kind "sign" / "verify": our time / openssl's time must be <= goal.
CASES = [
    ("SHA-256, 16 KiB", "BM_Sha256", "sha256", "throughput", 0.35),
    ("MD5, 16 KiB", "BM_Md5", "md5", "throughput", 0.35),
    ("AES-128 ECB buffer, 16 KiB", "BM_AesEncryptBuffer/128", "aes-128-ecb", "throughput", 0.8),
    ("AES-256 ECB buffer, 16 KiB", "BM_AesEncryptBuffer/256", "aes-256-ecb", "throughput", 0.8),
    ("RSA-2048 private, no pool", "BM_RsaPrivateEncryptBlock/2048", "rsa2048", "sign", 10.0),
    ("RSA-2048 private, blinded", "BM_RsaPrivateDecryptBlock/2048", "rsa2048", "sign", 10.0),
    ("RSA-2048 public, e = 65537", "BM_RsaPublicDecryptBlock/2048", "rsa2048", "verify", 5.0),
]


def run(command, env=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{result.stderr}")
    return result.stdout


def ours(binary, min_time):
    """Benchmark name -> (bytes per second or None, CPU seconds per iteration)."""
    report = json.loads(run([binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}"]))
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    results = {}
    for b in report["benchmarks"]:
        # Complexity() benchmarks add aggregate rows (the fitted BigO and its
        # RMS) that carry coefficients, not times.
        if b.get("run_type") == "aggregate" or "cpu_time" not in b:
            continue
        results[b["name"]] = (b.get("bytes_per_second"), b["cpu_time"] * scale[b["time_unit"]])
    return results


def openssl_speed(arguments, masked, seconds):
    """+F lines: name -> bytes per second; +F2 lines: bits -> (sign/s, verify/s)."""
    env = dict(os.environ)
    if masked:
        env["OPENSSL_ia32cap"] = MASK
    else:
        env.pop("OPENSSL_ia32cap", None)
    out = run(["openssl", "speed", "-mr", "-seconds", str(seconds)] + arguments, env)
    rates, rsa = {}, {}
    for line in out.splitlines():
        fields = line.split(":")
        if fields[0] == "+F" and len(fields) >= 4:
            rates[fields[2].lower()] = float(fields[-1])
        elif fields[0] == "+F2" and len(fields) >= 5:
            rsa[int(fields[2])] = (float(fields[3]), float(fields[4]))
    return rates, rsa


def one_round(binary, min_time, seconds):
    """Case label -> (ours, openssl masked, openssl shipped, ratio), figures in the case's unit."""
    mine = ours(binary, min_time)
    theirs = {}
    for algorithm in sorted({c[2] for c in CASES if c[3] == "throughput"}):
        for masked in (True, False):
            rates, _ = openssl_speed(["-bytes", "16384", "-evp", algorithm], masked, seconds)
            theirs[(algorithm, masked)] = rates.get(algorithm)
    _, rsa = openssl_speed(["rsa2048"], False, seconds)
    sign, verify = rsa.get(2048, (None, None))
    row = {}
    for label, name, algorithm, kind, goal in CASES:
        if name not in mine:
            row[label] = None
            continue
        rate, seconds_each = mine[name]
        if kind == "throughput":
            masked, shipped = theirs[(algorithm, True)], theirs[(algorithm, False)]
            row[label] = (rate, masked, shipped, rate / masked if rate and masked else None)
        else:
            per_second = sign if kind == "sign" else verify
            their_time = 1.0 / per_second if per_second else None
            row[label] = (seconds_each, their_time, their_time,
                          seconds_each / their_time if their_time else None)
    return row


def show(value, kind):
    if value is None:
        return "-"
    if kind == "throughput":
        return f"{value / 1e6:,.0f} MB/s"
    return f"{value * 1e3:.3f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/bench/zrcryptobench")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=2, help="openssl speed -seconds")
    parser.add_argument("--min-time", default="1", help="--benchmark_min_time of our side")
    parser.add_argument("--smoke", action="store_true",
                        help="one short round; only a case not measured fails")
    args = parser.parse_args()
    if args.smoke:
        args.rounds, args.seconds, args.min_time = 1, 1, "0.01"

    rounds = []
    for r in range(args.rounds):
        print(f"round {r + 1} of {args.rounds}", file=sys.stderr)
        rounds.append(one_round(args.binary, args.min_time, args.seconds))

    header = ["case", "ours", "openssl masked", "openssl shipped", "median ratio", "goal", "result"]
    lines = [header]
    failed = False
    for label, name, algorithm, kind, goal in CASES:
        measured = [r[label] for r in rounds if r[label] is not None and r[label][3] is not None]
        if not measured:
            lines.append([label, "not measured", "-", "-", "-", "", "missed"])
            failed = True
            continue
        last = measured[-1]
        ratio = statistics.median(m[3] for m in measured)
        if kind == "throughput":
            met = ratio >= goal
            goal_text = f">= {goal}x throughput"
            shipped = show(last[2], kind) + f" ({statistics.median(m[0] / m[2] for m in measured):.2f}x)"
            masked = show(last[1], kind)
        else:
            met = ratio <= goal
            goal_text = f"<= {goal:g}x time"
            masked = "-"
            shipped = show(last[2], kind)
        if not args.smoke:
            failed |= not met
        lines.append([label, show(last[0], kind), masked, shipped, f"{ratio:.2f}", goal_text,
                      ("met" if met else "missed") + (" (not judged)" if args.smoke else "")])
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for line in lines:
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
