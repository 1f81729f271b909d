"""What the interop scripts share: scratch files, the check counter, runs of
tools/cryptotool, and key texts ("name: 0xHEX" lines). Standard library
only."""
import os
import random
import subprocess

FIELDS = ["modulus", "publicexponent", "privateexponent", "prime1", "prime2", "exponent1", "exponent2",
          "coefficient"]


class Checker:
    def __init__(self, tool, work, seed):
        self.tool, self.work, self.failures, self.checks = tool, work, 0, 0
        self.rng = random.Random(seed)
        self.counter = 0

    def path(self, stem):
        self.counter += 1
        return os.path.join(self.work, "%s-%d" % (stem, self.counter))

    def write(self, data, stem="in"):
        p = self.path(stem)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def expect(self, condition, what):
        self.checks += 1
        if not condition:
            self.failures += 1
            print("FAILED:", what)

    def ours(self, *args):
        """(exit code, standard output, standard error) of cryptotool."""
        r = subprocess.run([self.tool] + list(args), capture_output=True)
        return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace").strip()

    def random_bytes(self, n):
        return bytes(self.rng.getrandbits(8) for _ in range(n))


def read_key(path):
    """The fields of a key text as integers; '#' lines and blank lines skipped."""
    key = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, value = line.split(":", 1)
                key[name.strip()] = int(value.strip()[2:], 16)
    return key
