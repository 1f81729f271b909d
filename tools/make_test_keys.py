#!/usr/bin/env python3
"""Make the throw-away RSA keys of a test run.

Standard library and the openssl command line only. For each key kN it
writes kN.pem (private), kN.pub.pem, kN.key (private key text, every field)
and kN.pub.key (modulus and public exponent) into OUT. The set is made in a
fresh folder beside OUT and renamed into place when complete, so a reader
never sees half a set.

    make_test_keys.py --out DIR [--openssl PATH]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rsa_keytext  # noqa: E402

# name, modulus bits, public exponent (None: openssl's default, 65537)
KEYS = [
    ("k1", 1024, None),
    ("k2", 1024, None),
    ("k3", 1024, 3),
    ("k4", 1024, 65535),
    ("k5", 2048, None),
    ("k6", 4096, None),
    ("k7", 1536, None),
    ("k8", 1025, None),
    ("k9", 512, None),
    ("k10", 1023, None),
]


def run(args):
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), r.stderr.strip()))


def make_set(folder, openssl):
    # The large keys take seconds each: generate them side by side.
    jobs = []
    for name, bits, exponent in KEYS:
        args = [openssl, "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:%d" % bits]
        if exponent is not None:
            args += ["-pkeyopt", "rsa_keygen_pubexp:%d" % exponent]
        args += ["-out", os.path.join(folder, name + ".pem")]
        jobs.append((name, args, subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)))
    failed = []
    for name, args, job in jobs:
        _, err = job.communicate()
        if job.returncode != 0:
            failed.append("%s: %s" % (" ".join(args), err.decode(errors="replace").strip()))
    if failed:
        raise RuntimeError("key generation failed:\n" + "\n".join(failed))

    for name, _, _ in KEYS:
        pem = os.path.join(folder, name + ".pem")
        run([openssl, "pkey", "-in", pem, "-pubout", "-out", os.path.join(folder, name + ".pub.pem")])
        for suffix, public in ((".key", False), (".pub.key", True)):
            text = rsa_keytext.key_text(pem, public, openssl)
            with open(os.path.join(folder, name + suffix), "w", encoding="ascii", newline="\n") as f:
                f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--openssl", default="openssl")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    parent = os.path.dirname(out)
    os.makedirs(parent, exist_ok=True)

    fresh = tempfile.mkdtemp(prefix=".test-keys-new-", dir=parent)  # mode 0700
    try:
        make_set(fresh, args.openssl)
    except Exception as e:
        shutil.rmtree(fresh, ignore_errors=True)
        print(e, file=sys.stderr)
        return 1

    # Replace the previous run's set: move it aside, move the new one in.
    old = None
    if os.path.lexists(out):
        old = tempfile.mkdtemp(prefix=".test-keys-old-", dir=parent)
        os.rename(out, os.path.join(old, "set"))
    os.rename(fresh, out)
    if old is not None:
        shutil.rmtree(old, ignore_errors=True)
    print("%d keys in %s" % (len(KEYS), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
