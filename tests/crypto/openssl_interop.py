#!/usr/bin/env python3
"""Live interop of the hashes, AES, RC4 and the RSA library (through
tools/cryptotool) with python3's hashlib and the openssl command line.

Standard library only. Per run, `openssl genrsa 2048` makes a fresh key; the
committed test keys are used as well. Key text ("name: 0xHEX") is converted
to and from openssl's forms here.

    openssl_interop.py --tool build/cryptotool --keys tests/fixtures/crypto/keys --work DIR
"""
import argparse
import base64
import hashlib
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import interop_common  # noqa: E402
from interop_common import FIELDS, read_key  # noqa: E402



class Checker(interop_common.Checker):
    def __init__(self, tool, work):
        super().__init__(tool, work, 4102)

    def openssl(self, *args, data=b"", env=None):
        """openssl with data as its -in file; its output bytes, or None when it fails."""
        src, out = self.write(data), self.path("out")
        full = dict(os.environ, **(env or {}))
        r = subprocess.run(["openssl"] + list(args) + ["-in", src, "-out", out], capture_output=True, env=full)
        if r.returncode != 0:
            print("openssl %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace").strip()))
            return None
        with open(out, "rb") as f:
            return f.read()

    def ours(self, *args):
        rc, out, err = super().ours(*args)
        return rc, out.strip(), err

    def rsa(self, command, keyfile, data, seed=None):
        """(status text or None, output bytes) of one cryptotool RSA call."""
        src, out = self.write(data), self.path("rsa")
        args = [command, keyfile, src, out] + ([seed] if seed else [])
        rc, _, err = self.ours(*args)
        if rc != 0:
            return err or "rc %d" % rc, None
        with open(out, "rb") as f:
            return None, f.read()



# ---- Keys --------------------------------------------------------------

def write_key(path, key):
    with open(path, "w", encoding="ascii") as f:
        for name in FIELDS:
            h = "%x" % key[name]
            f.write("%s: 0x%s\n" % (name, "0" + h if len(h) % 2 else h))


def der_length(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def der_integer(v):
    b = v.to_bytes(v.bit_length() // 8 + 1, "big")
    return b"\x02" + der_length(len(b)) + b


def write_pem(path, key):
    """The key as a PKCS #1 RSAPrivateKey in PEM."""
    body = der_integer(0) + b"".join(der_integer(key[name]) for name in FIELDS)
    der = b"\x30" + der_length(len(body)) + body
    text = base64.b64encode(der).decode()
    with open(path, "w") as f:
        f.write("-----BEGIN RSA PRIVATE KEY-----\n")
        for i in range(0, len(text), 64):
            f.write(text[i:i + 64] + "\n")
        f.write("-----END RSA PRIVATE KEY-----\n")


def key_from_openssl(pem):
    """Key fields from `openssl rsa -text -noout`: a component's hex lines
    joined, colons and the leading 00 dropped; the public exponent from the
    hex in parentheses."""
    text = subprocess.run(["openssl", "rsa", "-in", pem, "-text", "-noout"], capture_output=True, check=True,
                          text=True).stdout
    names = {"modulus": "modulus", "privateExponent": "privateexponent", "prime1": "prime1", "prime2": "prime2",
             "exponent1": "exponent1", "exponent2": "exponent2", "coefficient": "coefficient"}
    key, current, digits = {}, None, ""
    for line in text.splitlines() + ["end:"]:
        if line.startswith(" "):
            digits += line.strip().replace(":", "")
            continue
        if current:
            key[current] = int(digits, 16)
        current, digits = None, ""
        head = line.split(":")[0]
        if head == "publicExponent":
            key["publicexponent"] = int(line.split("(0x")[1].rstrip(")"), 16)
        elif head in names:
            current = names[head]
    return key


# ---- Checks --------------------------------------------------------------

def check_hashes(c):
    messages = [c.random_bytes(c.rng.randrange(0, 301)) for _ in range(20)] + [c.random_bytes(1 << 20)]
    for message in messages:
        src = c.write(message)
        splits = sorted(c.rng.randrange(0, len(message) + 1) for _ in range(3))
        split_text = ",".join(str(s) for s in splits)
        for name in ("md5", "sha1", "sha256"):
            rc, out, _ = c.ours(name, src, split_text)
            c.expect(rc == 0 and out == hashlib.new(name, message).hexdigest(),
                     "%s of %d bytes split at %s" % (name, len(message), split_text))


def check_aes(c):
    for bits in (128, 192, 256):
        for _ in range(4):
            key = c.random_bytes(bits // 8)
            data = c.random_bytes(16 * c.rng.randrange(1, 11))
            src = c.write(data)
            expected = c.openssl("enc", "-aes-%d-ecb" % bits, "-nopad", "-K", key.hex(), data=data)
            rc, out, _ = c.ours("aes-enc", key.hex(), src)
            c.expect(expected is not None and rc == 0 and out == expected.hex(), "AES-%d encryption" % bits)
            back = c.openssl("enc", "-d", "-aes-%d-ecb" % bits, "-nopad", "-K", key.hex(), data=data)
            rc, out, _ = c.ours("aes-dec", key.hex(), src)
            c.expect(back is not None and rc == 0 and out == back.hex(), "AES-%d decryption" % bits)


def check_rc4(c):
    for chunk in ("1", "7", "4096"):
        key, data = c.random_bytes(16), c.random_bytes(c.rng.randrange(1, 5000))
        expected = c.openssl("enc", "-rc4", "-K", key.hex(), "-provider", "legacy", "-provider", "default",
                             data=data)
        rc, out, _ = c.ours("rc4", key.hex(), c.write(data), chunk)
        c.expect(expected is not None and rc == 0 and out == expected.hex(), "RC4 in chunks of %s" % chunk)


def check_rsa_key(c, label, key, keyfile):
    pem, pub = c.path("key") + ".pem", c.path("pub") + ".pem"
    write_pem(pem, key)
    subprocess.run(["openssl", "rsa", "-in", pem, "-pubout", "-out", pub], capture_output=True, check=True)
    n = key["modulus"]
    k = (n.bit_length() + 7) // 8
    seed = c.random_bytes(256).hex()

    # openssl's sign takes at most 64 bytes ("too long to be a hash").
    for length in (1, 36, 64):
        data = c.random_bytes(length)
        status, ours = c.rsa("rsa-sign", keyfile, data)
        theirs = c.openssl("pkeyutl", "-sign", "-inkey", pem, data=data)
        c.expect(status is None and ours == theirs, "%s: type-1 block of %d bytes equals openssl's" % (label, length))
        if ours is not None:
            recovered = c.openssl("pkeyutl", "-verifyrecover", "-pubin", "-inkey", pub, data=ours)
            c.expect(recovered == data, "%s: openssl recovers our %d bytes" % (label, length))
        if theirs is not None:
            status, back = c.rsa("rsa-recover", keyfile, theirs)
            c.expect(status is None and back == data, "%s: we recover openssl's %d bytes" % (label, length))

    for length in (1, 50, k - 11):
        data = c.random_bytes(length)
        status, block = c.rsa("rsa-encrypt", keyfile, data, seed)
        plain = c.openssl("pkeyutl", "-decrypt", "-inkey", pem, data=block or b"")
        c.expect(status is None and plain == data, "%s: openssl decrypts our %d bytes" % (label, length))

    for length in (1, 100, k - 11):
        data = c.random_bytes(length)
        block = c.openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", pub, data=data)
        status, plain = c.rsa("rsa-decrypt", keyfile, block or b"", seed)
        c.expect(status is None and plain == data, "%s: we decrypt openssl's %d bytes" % (label, length))
    block = c.openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", pub, data=b"")
    status, _ = c.rsa("rsa-decrypt", keyfile, block or b"", seed)
    c.expect(block is not None and status == "status 0x401", "%s: an empty payload is refused (%s)" % (label, status))

    for _ in range(3):
        x = c.rng.randrange(2, n).to_bytes(k, "big")
        status, ours = c.rsa("rsa-raw-priv", keyfile, x, seed)
        theirs = c.openssl("pkeyutl", "-decrypt", "-inkey", pem, "-pkeyopt", "rsa_padding_mode:none", data=x)
        c.expect(status is None and ours == theirs, "%s: raw private operation" % label)
        status, ours = c.rsa("rsa-raw-pub", keyfile, x)
        theirs = c.openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", pub, "-pkeyopt", "rsa_padding_mode:none",
                           data=x)
        c.expect(status is None and ours == theirs, "%s: raw public operation" % label)


def check_swapped(c, label, key):
    """The primes exchanged (coefficient recomputed) give openssl's results
    with the original key."""
    swapped = dict(key)
    swapped["prime1"], swapped["prime2"] = key["prime2"], key["prime1"]
    swapped["exponent1"], swapped["exponent2"] = key["exponent2"], key["exponent1"]
    swapped["coefficient"] = pow(swapped["prime2"], -1, swapped["prime1"])
    keyfile, pem = c.path("swapped") + ".key", c.path("key") + ".pem"
    write_key(keyfile, swapped)
    write_pem(pem, key)
    n = key["modulus"]
    k = (n.bit_length() + 7) // 8
    for _ in range(5):
        x = c.rng.randrange(2, n).to_bytes(k, "big")
        status, ours = c.rsa("rsa-raw-priv", keyfile, x)
        theirs = c.openssl("pkeyutl", "-decrypt", "-inkey", pem, "-pkeyopt", "rsa_padding_mode:none", data=x)
        c.expect(status is None and ours == theirs, "%s with the primes exchanged" % label)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    c = Checker(args.tool, args.work)

    check_hashes(c)
    check_aes(c)
    check_rc4(c)

    fresh_pem = os.path.join(args.work, "fresh.pem")
    subprocess.run(["openssl", "genrsa", "-out", fresh_pem, "2048"], capture_output=True, check=True)
    fresh = key_from_openssl(fresh_pem)
    fresh_file = os.path.join(args.work, "fresh.key")
    write_key(fresh_file, fresh)
    keys = [("fresh 2048-bit key", fresh, fresh_file)]
    for name in ("pkcs1-key1.key", "pkcs1-key7.key", "pkcs1-key15.key", "uneven-primes.key", "test2048.key"):
        path = os.path.join(args.keys, name)
        keys.append((name, read_key(path), path))
    for label, key, keyfile in keys:
        check_rsa_key(c, label, key, keyfile)
    check_swapped(c, "fresh 2048-bit key", fresh)

    print("%d checks, %d failed" % (c.checks, c.failures))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
