#!/usr/bin/env python3
"""Build a signature block with python3 and the openssl command line.

Standard library only; the RSA work is openssl's. The plaintext is

    # Begin Morvenlith Signature CR LF
    # <bits> bits, <Www Mmm dd hh:mm:ss yyyy> CR LF     (UTC)
    <comment>                                          (CR LF added after a
                                                        non-empty comment that
                                                        does not end in LF)
    Bytes: <signed length> CR LF
    SHA256: 0x<hex> CR LF                              (lower case, leading
    MD5: 0x<hex> CR LF                                  00 pairs left out)
    # End Morvenlith Signature CR LF

cut into chunks of k - 11 bytes (k = the modulus' length in bytes; the last
chunk holds the rest, an empty plaintext makes one empty chunk). Each chunk
becomes the type-1 block 00 01 FF.. 00 chunk built here, put through the raw
private operation (`openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:none`)
and checked with `openssl pkeyutl -verifyrecover -pubin`. The block is the
Begin marker, the base64 of the pieces without '=', CR LF and the End marker.

    sigblock.py --key k.pem [--pub k.pub.pem]
                (--data TEXT | --data-file FILE | --plaintext-file FILE)
                [--comment TEXT | --comment-hex HEX] [--verbatim-comment]
                [--time "2023-01-01 00:00:00"] [--bytes N] [--chunks 100,117,13]
                [--pad-to SIZE] [--out FILE]

--plaintext-file signs the given bytes as the plaintext (any size, any
content). --bytes writes N in the length line instead of the data's length.
--chunks cuts the plaintext at the given sizes instead of k - 11 each.
--pad-to inserts blanks before the body's CR LF so that the block is SIZE
bytes long. Without --out the block goes to standard output.
"""
import argparse
import base64
import datetime
import hashlib
import os
import subprocess
import sys
import tempfile

BEGIN = b"# Begin Morvenlith Signature\r\n"
END = b"# End Morvenlith Signature\r\n"
DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def hex_field(digest):
    h = digest.hex()
    while h.startswith("00"):
        h = h[2:]
    return h


def header_line(bits, when):
    """when: a datetime in UTC."""
    weekday = DAYS[(when.weekday() + 1) % 7]  # Python's Monday is 0
    return ("# %d bits, %s %s %2d %02d:%02d:%02d %4d\r\n" % (
        bits, weekday, MONTHS[when.month - 1], when.day, when.hour, when.minute, when.second,
        when.year)).encode("ascii")


def plaintext(bits, when, data, comment=b"", signed_length=None, verbatim_comment=False):
    """The plaintext of a block over data (bytes)."""
    if comment and not verbatim_comment and not comment.endswith(b"\n"):
        comment += b"\r\n"
    length = len(data) if signed_length is None else signed_length
    return (BEGIN + header_line(bits, when) + comment + b"Bytes: %d\r\n" % length +
            b"SHA256: 0x" + hex_field(hashlib.sha256(data).digest()).encode() + b"\r\n" +
            b"MD5: 0x" + hex_field(hashlib.md5(data).digest()).encode() + b"\r\n" + END)


def split_chunks(text, size):
    """Chunks of size bytes, the last one holding the rest; at least one."""
    chunks = []
    at = 0
    while len(text) - at > size:
        chunks.append(text[at:at + size])
        at += size
    chunks.append(text[at:])
    return chunks


class Key:
    """A private PEM and its public PEM, with the modulus' length."""

    def __init__(self, pem, pub=None, openssl="openssl"):
        self.pem, self.openssl, self._tmp = pem, openssl, None
        out = self._run(["rsa", "-in", pem, "-modulus", "-noout"])
        self.modulus = int(out.decode().strip().split("=", 1)[1], 16)
        self.k = (self.modulus.bit_length() + 7) // 8
        self.bits = 8 * self.k  # the key text's bits: whole bytes of the modulus
        if pub is None:
            sibling = pem[:-4] + ".pub.pem" if pem.endswith(".pem") else None
            if sibling and os.path.exists(sibling):
                pub = sibling
            else:
                self._tmp = tempfile.NamedTemporaryFile(suffix=".pub.pem", delete=False)
                self._tmp.close()
                self._run(["pkey", "-in", pem, "-pubout", "-out", self._tmp.name])
                pub = self._tmp.name
        self.pub = pub

    def close(self):
        if self._tmp is not None:
            os.unlink(self._tmp.name)
            self._tmp = None

    def _run(self, args, data=None):
        r = subprocess.run([self.openssl] + args, input=data, capture_output=True)
        if r.returncode != 0:
            raise RuntimeError("openssl %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace").strip()))
        return r.stdout

    def sign_chunk(self, chunk):
        """One k-byte piece: the raw private operation on 00 01 FF.. 00 chunk."""
        if len(chunk) > self.k - 11:
            raise ValueError("a chunk of %d bytes does not fit a %d-byte block" % (len(chunk), self.k))
        block = b"\x00\x01" + b"\xff" * (self.k - 3 - len(chunk)) + b"\x00" + chunk
        piece = self._run(["pkeyutl", "-decrypt", "-inkey", self.pem, "-pkeyopt", "rsa_padding_mode:none"], block)
        if len(piece) != self.k:
            raise RuntimeError("the raw private operation gave %d bytes, not %d" % (len(piece), self.k))
        back = self.recover(piece)
        if back != chunk:
            raise RuntimeError("openssl -verifyrecover does not give the chunk back")
        return piece

    def recover(self, piece):
        return self._run(["pkeyutl", "-verifyrecover", "-pubin", "-inkey", self.pub], piece)


def block_from_plaintext(key, text, chunk_sizes=None, pad_to=None):
    if chunk_sizes is None:
        chunks = split_chunks(text, key.k - 11)
    else:
        if sum(chunk_sizes) != len(text):
            raise ValueError("the chunk sizes add up to %d, the plaintext has %d bytes" % (sum(chunk_sizes), len(text)))
        chunks, at = [], 0
        for size in chunk_sizes:
            chunks.append(text[at:at + size])
            at += size
    body = base64.b64encode(b"".join(key.sign_chunk(c) for c in chunks)).rstrip(b"=")
    block = BEGIN + body + b"\r\n" + END
    if pad_to is not None:
        if pad_to < len(block):
            raise ValueError("the block already has %d bytes, more than %d" % (len(block), pad_to))
        block = BEGIN + body + b" " * (pad_to - len(block)) + b"\r\n" + END
    return block


def parse_time(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--key", required=True, help="private PEM")
    parser.add_argument("--pub", help="public PEM (default: the key's .pub.pem sibling)")
    parser.add_argument("--openssl", default="openssl")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--data", help="the signed data as text")
    source.add_argument("--data-file", help="a file holding the signed data")
    source.add_argument("--plaintext-file", help="a file holding the whole plaintext")
    comment = parser.add_mutually_exclusive_group()
    comment.add_argument("--comment", default="", help="comment text")
    comment.add_argument("--comment-hex", help="comment bytes in hexadecimal")
    parser.add_argument("--verbatim-comment", action="store_true", help="add no CR LF after the comment")
    parser.add_argument("--time", default="2023-01-01 00:00:00", help="UTC time of the header line")
    parser.add_argument("--bytes", type=int, help="length written in the Bytes line")
    parser.add_argument("--chunks", help="chunk sizes, comma-separated")
    parser.add_argument("--pad-to", type=int, help="block size after blanks before the body's CR LF")
    parser.add_argument("--out")
    args = parser.parse_args()

    key = Key(args.key, args.pub, args.openssl)
    try:
        if args.plaintext_file:
            with open(args.plaintext_file, "rb") as f:
                text = f.read()
        else:
            if args.data_file:
                with open(args.data_file, "rb") as f:
                    data = f.read()
            else:
                data = args.data.encode("latin-1")
            comment_bytes = (bytes.fromhex(args.comment_hex) if args.comment_hex is not None
                             else args.comment.encode("latin-1"))
            text = plaintext(key.bits, parse_time(args.time), data, comment_bytes, args.bytes,
                             args.verbatim_comment)
        sizes = [int(s) for s in args.chunks.split(",")] if args.chunks else None
        block = block_from_plaintext(key, text, sizes, args.pad_to)
    except (RuntimeError, ValueError) as e:
        print(e, file=sys.stderr)
        return 1
    finally:
        key.close()
    if args.out:
        with open(args.out, "wb") as f:
            f.write(block)
    else:
        sys.stdout.buffer.write(block)
    return 0


if __name__ == "__main__":
    sys.exit(main())
