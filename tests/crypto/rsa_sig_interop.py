#!/usr/bin/env python3
"""Key texts, the chunked RSA operations and signature blocks (through
tools/cryptotool) against the openssl command line and tools/sigblock.py.

Standard library only. Uses the throw-away keys of the rsa_test_keys
fixture (kN.pem, kN.pub.pem, kN.key, kN.pub.key).

    rsa_sig_interop.py --tool build/cryptotool --keys build/test-keys --tools tools --work DIR
"""
import argparse
import base64
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import interop_common  # noqa: E402
from interop_common import FIELDS, read_key  # noqa: E402

# Bits the key texts must give: whole bytes of the modulus.
KEY_BITS = {"k1": 1024, "k5": 2048, "k6": 4096, "k7": 1536, "k8": 1032}
FIXED_TIME = "2023-01-01 00:00:00"  # a Sunday

# The plaintext of K1's block over "abc" with the comment "Test" CR LF at
# FIXED_TIME, written out here rather than built.
ABC_PLAINTEXT = (b"# Begin Morvenlith Signature\r\n"
                 b"# 1024 bits, Sun Jan  1 00:00:00 2023\r\n"
                 b"Test\r\n"
                 b"Bytes: 3\r\n"
                 b"SHA256: 0xba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n"
                 b"MD5: 0x900150983cd24fb0d6963f7d28e17f72\r\n"
                 b"# End Morvenlith Signature\r\n")


class Checker(interop_common.Checker):
    def __init__(self, tool, keys, work):
        super().__init__(tool, work, 1047)
        self.keys = keys

    def key(self, name, suffix):
        return os.path.join(self.keys, name + suffix)

    def openssl(self, *args, data=b""):
        """openssl's output bytes for data on standard input, or None when it fails."""
        r = subprocess.run(["openssl"] + list(args), input=data, capture_output=True)
        if r.returncode != 0:
            print("openssl %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace").strip()))
            return None
        return r.stdout

    def chunked(self, command, keyfile, data):
        """(status text or None, output bytes) of a chunked cryptotool operation."""
        out = self.path("out")
        rc, _, err = self.ours(command, keyfile, self.write(data), out)
        if rc != 0:
            return err or "rc %d" % rc, None
        with open(out, "rb") as f:
            return None, f.read()

    def sig_make(self, key, data_path, comment, *options):
        """(length printed, block bytes, signed length printed or None)."""
        out = self.path("block")
        args = ["sig-make", self.key(key, ".key"), data_path, out, "--time", FIXED_TIME] + list(options)
        if comment is not None:
            args += ["--comment-hex", comment.hex()]
        rc, stdout, err = self.ours(*args)
        if rc != 0:
            print("cryptotool sig-make failed: %s" % err)
            return None, None, None
        lines = stdout.split()
        signed = int(lines[2]) if len(lines) > 2 and lines[1] == "signed" else None
        with open(out, "rb") as f:
            return int(lines[0]), f.read(), signed

    def sig_verify(self, keyfile, data, *options):
        rc, stdout, err = self.ours("sig-verify", keyfile, self.write(data), *options)
        if rc != 0:
            print("cryptotool sig-verify failed: %s" % err)
            return None
        return int(stdout.strip())


def modulus_of(pem):
    text = subprocess.run(["openssl", "rsa", "-in", pem, "-modulus", "-noout"], capture_output=True, text=True,
                          check=True).stdout
    return int(text.strip().split("=", 1)[1], 16)


def pieces(data, k):
    return [data[i:i + k] for i in range(0, len(data), k)]


def chunks(data, size):
    """The chunked operations' cut: full chunks while more remains, then the rest."""
    out, at = [], 0
    while len(data) - at > size:
        out.append(data[at:at + size])
        at += size
    out.append(data[at:])
    return out


# ---- Key texts -------------------------------------------------------------

def check_key_texts(c):
    for name, bits in KEY_BITS.items():
        modulus = modulus_of(c.key(name, ".pem"))
        text = read_key(c.key(name, ".key"))
        c.expect(text["modulus"] == modulus, "%s: the key text's modulus is openssl's" % name)

        rc, out, _ = c.ours("key-parse", c.key(name, ".key"), "both")
        got = dict(line.split(" ", 1) for line in out.splitlines())
        c.expect(rc == 0 and got.get("bits") == str(bits) and got.get("public.bits") == str(bits) and
                 got.get("private.bits") == str(bits), "%s: both records give %d bits (%s)" % (name, bits, got.get("bits")))
        c.expect(int(got.get("public.modulus", "0"), 16) == modulus,
                 "%s: the public record's modulus is openssl's" % name)
        c.expect(int(got.get("public.exponent", "0"), 16) == text["publicexponent"],
                 "%s: the public record's exponent" % name)
        for field in FIELDS:
            c.expect(int(got.get("private." + field, "0"), 16) == text[field],
                     "%s: the private record's %s" % (name, field))

        rc, out, _ = c.ours("key-parse", c.key(name, ".pub.key"), "pub")
        got = dict(line.split(" ", 1) for line in out.splitlines())
        c.expect(rc == 0 and got.get("bits") == str(bits) and int(got.get("public.modulus", "0"), 16) == modulus and
                 int(got.get("public.exponent", "0"), 16) == 65537,
                 "%s: the public key text alone gives %d bits, the modulus and 65537" % (name, bits))

        # The modulus as openssl prints it, bare upper-case hex: base64 to the
        # number reader as well, so it is not read, and encrypting to such a
        # key text fails. Behind "0X" it is hex: openssl's key, whose private
        # half deciphers what was encrypted to it.
        printed = subprocess.run(["openssl", "rsa", "-in", c.key(name, ".pem"), "-modulus", "-noout"],
                                 capture_output=True, text=True, check=True).stdout.strip()
        digits = printed.split("=", 1)[1]
        message = b"to the holder of the key"
        for label, text, readable in (("bare hex", "modulus: %s\n" % digits, False),
                                      ("as openssl prints it", printed + "\n", False),
                                      ("after 0X", "modulus: 0X%s\n" % digits, True)):
            keyfile = c.write((text + "publicexponent: 65537\n").encode(), "pubkey")
            rc, out, _ = c.ours("key-parse", keyfile, "pub")
            got = dict(line.split(" ", 1) for line in out.splitlines())
            read = int(got.get("public.modulus", "0"), 16) == modulus and got.get("bits") == str(bits)
            c.expect(rc == 0 and read == readable, "%s: a modulus written %s is %s (%s bits)" %
                     (name, label, "openssl's" if readable else "not read", got.get("bits")))
            status, block = c.chunked("chunk-pub-enc", keyfile, message)
            if not readable:
                c.expect(block is None, "%s: no encryption to a modulus written %s" % (name, label))
                continue
            plain = c.openssl("pkeyutl", "-decrypt", "-inkey", c.key(name, ".pem"), "-pkeyopt",
                              "rsa_padding_mode:pkcs1", data=block or b"")
            c.expect(plain == message, "%s: openssl deciphers what was encrypted to the key after 0X" % name)


# ---- Chunked operations ----------------------------------------------------

def check_chunked(c, sigblock):
    for name in ("k1", "k5", "k7", "k8"):
        pem, pub = c.key(name, ".pem"), c.key(name, ".pub.pem")
        key = sigblock.Key(pem, pub)
        k = key.k
        for length in (0, 1, k - 11, k - 10, 3 * (k - 11)):
            data = c.random_bytes(length)
            expected = chunks(data, k - 11)
            what = "%s, %d bytes" % (name, length)

            status, out = c.chunked("chunk-priv-enc", c.key(name, ".key"), data)
            got = [c.openssl("pkeyutl", "-verifyrecover", "-pubin", "-inkey", pub, data=p)
                   for p in pieces(out or b"", k)]
            c.expect(status is None and len(out) == k * len(expected) and got == expected,
                     "%s: openssl recovers the private-key encryption chunk by chunk" % what)

            status, out = c.chunked("chunk-pub-enc", c.key(name, ".pub.key"), data)
            got = [c.openssl("pkeyutl", "-decrypt", "-inkey", pem, data=p) for p in pieces(out or b"", k)]
            c.expect(status is None and len(out) == k * len(expected) and got == expected,
                     "%s: openssl decrypts the public-key encryption chunk by chunk" % what)

            theirs = [c.openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", pub, data=chunk) for chunk in expected]
            if None in theirs:
                c.expect(False, "%s: openssl encrypts the chunks" % what)
            else:
                status, out = c.chunked("chunk-priv-dec", c.key(name, ".key"), b"".join(theirs))
                if length == 0:
                    c.expect(status == "status 0x401", "%s: openssl's empty type-2 payload is refused (%s)" %
                             (what, status))
                else:
                    c.expect(status is None and out == data, "%s: we decrypt openssl's blocks (%s)" % (what, status))

            raw = b"".join(key.sign_chunk(chunk) for chunk in expected)
            status, out = c.chunked("chunk-pub-dec", c.key(name, ".pub.key"), raw)
            c.expect(status is None and out == data,
                     "%s: we recover the raw private operation's type-1 blocks (%s)" % (what, status))


# ---- Signature blocks ------------------------------------------------------

def check_golden_blocks(c, sigblock):
    big = c.random_bytes(100 * 1024)
    big_path = c.write(big, "data100k")
    when = sigblock.parse_time(FIXED_TIME)
    datas = [b"abc", b"", b"168", b"286", b"5329"]
    comments = [b"Test\r\n", b"", b"Test"]
    rows = []
    for name in ("k1", "k5", "k7", "k8"):
        for data in datas + [big]:
            for comment in comments:
                rows.append((name, data, comment))
    rows.append(("k1", b"abc", None))
    rows += [("k6", b"abc", b"Test\r\n"), ("k6", b"", b""), ("k6", big, b"Test")]

    keys = {}
    for name, data, comment in rows:
        if name not in keys:
            keys[name] = sigblock.Key(c.key(name, ".pem"), c.key(name, ".pub.pem"))
        key = keys[name]
        what = "%s, %s, comment %r" % (name, "100 KB" if data is big else repr(data), comment)
        text = sigblock.plaintext(key.bits, when, data, comment or b"")
        expected = sigblock.block_from_plaintext(key, text)
        if data is big:
            made, block, _ = c.sig_make(name, big_path, comment, "--file")
            from_memory = c.sig_make(name, big_path, comment)[1]
            c.expect(block == from_memory, "%s: the same block from a FILE and from memory" % what)
        else:
            made, block, _ = c.sig_make(name, c.write(data), comment)
        c.expect(block == expected and made == len(expected),
                 "%s: sig-make's block is sigblock.py's, byte for byte (%s of %d bytes)" % (what, made, len(expected)))
        c.expect(c.sig_verify(c.key(name, ".pub.key"), data + expected) == 0,
                 "%s: sigblock.py's block verifies" % what)

    # The 100 KB block checked through a FILE, and handed over apart from the data.
    block = sigblock.block_from_plaintext(keys["k1"], sigblock.plaintext(1024, when, big, b"Test\r\n"))
    pub = c.key("k1", ".pub.key")
    c.expect(c.sig_verify(pub, big + block, "--file") == 0, "k1, 100 KB: the block verifies through a FILE")
    c.expect(c.sig_verify(pub, big, "--block", c.write(block)) == 0, "k1, 100 KB: the block given apart verifies")
    c.expect(c.sig_verify(pub, big[:-1] + bytes([big[-1] ^ 1]) + block, "--file") == 1,
             "k1, 100 KB: one changed byte through a FILE gives 1")

    # A block already at the end is left out of what is signed.
    golden = sigblock.block_from_plaintext(keys["k1"], sigblock.plaintext(1024, when, b"abc", b"Test\r\n"))
    made, block, signed = c.sig_make("k1", c.write(b"abc" + golden), b"Test\r\n", "--signed-length")
    c.expect(block == golden and signed == 3, "k1: signing \"abc\" + its block again gives the same block, "
             "signed length 3 (%s)" % signed)


def check_plaintext(c):
    made, block, _ = c.sig_make("k1", c.write(b"abc"), b"Test\r\n")
    c.expect(made == 402 and block is not None and len(block) == 402, "k1, \"abc\": a 402-byte block (%s)" % made)
    if block is None:
        return
    body = block[30:-30]
    rsa = base64.b64decode(body + b"=" * (-len(body) % 4))
    recovered = [c.openssl("pkeyutl", "-verifyrecover", "-pubin", "-inkey", c.key("k1", ".pub.pem"), data=p)
                 for p in pieces(rsa, 128)]
    c.expect(len(rsa) == 256 and b"".join(r or b"" for r in recovered) == ABC_PLAINTEXT,
             "k1, \"abc\": openssl recovers the expected 230-byte plaintext from sig-make's block")


def check_size_limits(c, sigblock):
    when = sigblock.parse_time(FIXED_TIME)
    k6 = sigblock.Key(c.key("k6", ".pem"), c.key("k6", ".pub.pem"))
    pub = c.key("k6", ".pub.key")
    # 11 blocks (a 5511-byte plaintext) fit; 12 do not.
    for comment_length, blocks, result in ((5287, 11, 0), (5288, 12, -1)):
        comment = b"x" * (comment_length - 2) + b"\r\n"
        text = sigblock.plaintext(k6.bits, when, b"abc", comment)
        block = sigblock.block_from_plaintext(k6, text)
        body = len(block) - 60
        c.expect(len(text) == 5511 + blocks - 11 and body == (7510 if blocks == 11 else 8192),
                 "k6: a %d-byte comment makes %d blocks (%d base64 characters)" % (comment_length, blocks, body))
        c.expect(c.sig_verify(pub, b"abc" + block) == result,
                 "k6: the %d-block block verifies %d" % (blocks, result))

    # The signer's largest comments over "abc", and one byte more.
    for name, largest in (("k1", 5275), ("k5", 5411), ("k6", 5287)):
        key = sigblock.Key(c.key(name, ".pem"), c.key(name, ".pub.pem"))
        data = c.write(b"abc")
        comment = b"x" * (largest - 2) + b"\r\n"
        made, block, _ = c.sig_make(name, data, comment)
        expected = sigblock.block_from_plaintext(key, sigblock.plaintext(key.bits, when, b"abc", comment))
        c.expect(made == len(expected) and block == expected,
                 "%s: a %d-byte comment makes sigblock.py's block" % (name, largest))
        made, block, _ = c.sig_make(name, data, b"x" + comment)
        c.expect(made == 0 and block == b"", "%s: a %d-byte comment is refused (%s)" % (name, largest + 1, made))

    k1 = sigblock.Key(c.key("k1", ".pem"), c.key("k1", ".pub.pem"))
    text = sigblock.plaintext(1024, when, b"abc", b"Test\r\n")
    for size, result in ((402, 0), (8249, 0), (8250, -1)):
        block = sigblock.block_from_plaintext(k1, text, pad_to=size)
        c.expect(len(block) == size and c.sig_verify(c.key("k1", ".pub.key"), b"abc" + block) == result,
                 "k1: the \"abc\" block padded to %d bytes verifies %d" % (size, result))


def check_forgeries(c, sigblock):
    """Blocks no signer of ours makes, from openssl through sigblock.py."""
    when = sigblock.parse_time(FIXED_TIME)
    header = sigblock.BEGIN + sigblock.header_line(1024, when)
    genuine = sigblock.plaintext(1024, when, b"abc", b"Test\r\n")
    evil = sigblock.plaintext(1024, when, b"evil")
    fields = genuine[genuine.index(b"Bytes:"):-len(sigblock.END)]
    lines = fields.split(b"\r\n")[:3]
    rows = [
        ("genuine", "k1", genuine, b"abc", None, 0),
        ("fields for other data, then a line of its own", "k1",
         evil[:-len(sigblock.END)] + b"Note: x\r\n" + sigblock.END, b"evil", None, 1),
        ("fields in the order MD5, SHA256, Bytes", "k1",
         header + b"\r\n".join(reversed(lines)) + b"\r\n" + sigblock.END, b"abc", None, 1),
        ("labels in lower case", "k1",
         header + fields.replace(b"Bytes:", b"bytes:").replace(b"SHA256:", b"sha256:").replace(b"MD5:", b"md5:") +
         sigblock.END, b"abc", None, 1),
        ("a first block that is not full", "k1", genuine, b"abc", [100, 117, 13], -1),
        ("public exponent 3", "k3", genuine, b"abc", None, -1),
        ("public exponent 65535", "k4", genuine, b"abc", None, -1),
        ("a comment without a line end", "k1",
         sigblock.plaintext(1024, when, b"abc", b"Test", verbatim_comment=True), b"abc", None, 0),
    ]
    for what, name, text, data, sizes, result in rows:
        key = sigblock.Key(c.key(name, ".pem"), c.key(name, ".pub.pem"))
        block = sigblock.block_from_plaintext(key, text, sizes)
        got = c.sig_verify(c.key(name, ".pub.key"), data + block)
        c.expect(got == result, "%s: %s verifies %d (%s)" % (name, what, result, got))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--tools", required=True, help="the folder of sigblock.py")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    sys.path.insert(0, os.path.abspath(args.tools))
    import sigblock

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    c = Checker(os.path.abspath(args.tool), os.path.abspath(args.keys), args.work)

    check_key_texts(c)
    check_chunked(c, sigblock)
    check_golden_blocks(c, sigblock)
    check_plaintext(c)
    check_size_limits(c, sigblock)
    check_forgeries(c, sigblock)

    print("%d checks, %d failed" % (c.checks, c.failures))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
