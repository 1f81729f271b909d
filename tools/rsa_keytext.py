#!/usr/bin/env python3
"""Write an RSA key text ("name: 0x<hex>" lines) for a private PEM.

Standard library and the openssl command line only. The fields come from
`openssl rsa -in PEM -text -noout`: each component's hex lines are joined,
the colons and a leading 00 byte dropped, and the hex padded to an even
length. The public exponent line `publicExponent: 65537 (0x10001)` gives
`publicexponent: 0x010001`.

    rsa_keytext.py [--public] PEM [OUT]      (OUT omitted: standard output)

--public writes the modulus and the public exponent only.
"""
import argparse
import subprocess
import sys

# Key text name of each component of openssl's text form, in writing order.
FIELDS = [
    ("modulus", "modulus"),
    ("publicExponent", "publicexponent"),
    ("privateExponent", "privateexponent"),
    ("prime1", "prime1"),
    ("prime2", "prime2"),
    ("exponent1", "exponent1"),
    ("exponent2", "exponent2"),
    ("coefficient", "coefficient"),
]
PUBLIC_FIELDS = ("modulus", "publicexponent")


def even_hex(digits):
    digits = digits.lower()
    if len(digits) % 2:
        digits = "0" + digits
    if len(digits) > 2 and digits.startswith("00"):
        digits = digits[2:]
    return digits


def parse_openssl_text(text):
    """{key text name: even-length lower-case hex} from `openssl rsa -text`."""
    names = dict(FIELDS)
    fields, current, digits = {}, None, []

    def finish():
        if current is not None:
            fields[current] = even_hex("".join(digits))

    for line in text.splitlines():
        if line.startswith((" ", "\t")):
            if current is not None:
                digits.append(line.strip().replace(":", ""))
            continue
        finish()
        current, digits = None, []
        head, _, rest = line.partition(":")
        if head not in names:
            continue
        rest = rest.strip()
        if rest:
            # One-line form: "publicExponent: 65537 (0x10001)".
            if "(0x" in rest:
                value = rest.split("(0x", 1)[1].rstrip(")")
            else:
                value = "%x" % int(rest.split()[0])
            fields[names[head]] = even_hex(value)
        else:
            current = names[head]
    finish()
    missing = [name for _, name in FIELDS if name not in fields]
    if missing:
        raise ValueError("openssl's text lacks " + ", ".join(missing))
    return fields


def key_text(pem, public=False, openssl="openssl"):
    out = subprocess.run([openssl, "rsa", "-in", pem, "-text", "-noout"], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("openssl rsa -text failed for %s: %s" % (pem, out.stderr.strip()))
    fields = parse_openssl_text(out.stdout)
    names = [name for _, name in FIELDS if not public or name in PUBLIC_FIELDS]
    return "".join("%s: 0x%s\n" % (name, fields[name]) for name in names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--public", action="store_true", help="modulus and public exponent only")
    parser.add_argument("--openssl", default="openssl")
    parser.add_argument("pem")
    parser.add_argument("out", nargs="?")
    args = parser.parse_args()
    text = key_text(args.pem, args.public, args.openssl)
    if args.out:
        with open(args.out, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
