#!/usr/bin/env python3
"""Whether this host's kernel starts 32-bit (i386) programs.

Wine's 32-bit loader is an i386 program, so the 32-bit Windows suite can run
only where the kernel starts such programs: some x86-64 kernels are built
without that support or have it turned off, and every i386 program then ends
in "Exec format error". The probe writes the smallest static i386 program
there is (it only exits 0 through int 0x80), made here from the bytes below,
and starts it. That asks the kernel alone: no package, no Wine.

  i386_probe.py FOLDER           exit 0: runs; 1: refused (the reason on
                                 standard output); 2: the probe itself failed
  i386_probe.py --force-refusal  answers 1 without asking the kernel
  i386_probe.py --self-test      checks the program's bytes with readelf and
                                 objdump, so that a broken probe cannot pass
                                 for a host without 32-bit support
"""
import errno
import os
import shutil
import struct
import subprocess
import sys
import tempfile

BASE = 0x08048000
ELF_HEADER_SIZE = 52
PROGRAM_HEADER_SIZE = 32
# xor ebx,ebx; xor eax,eax; inc eax; int 0x80: exit(0).
CODE = bytes([0x31, 0xDB, 0x31, 0xC0, 0x40, 0xCD, 0x80])
ENTRY = BASE + ELF_HEADER_SIZE + PROGRAM_HEADER_SIZE


def program():
    """The whole ELF file: header, one loadable segment, the code."""
    size = ELF_HEADER_SIZE + PROGRAM_HEADER_SIZE + len(CODE)
    ident = b"\x7fELF" + bytes([1, 1, 1, 0]) + bytes(8)  # 32-bit, little-endian, version 1
    header = ident + struct.pack(
        "<HHIIIIIHHHHHH",
        2,  # ET_EXEC
        3,  # EM_386
        1,  # version
        ENTRY,
        ELF_HEADER_SIZE,  # program headers follow the ELF header
        0,  # no section headers
        0,  # flags
        ELF_HEADER_SIZE,
        PROGRAM_HEADER_SIZE,
        1,  # one program header
        0,
        0,
        0,
    )
    segment = struct.pack(
        "<IIIIIIII",
        1,  # PT_LOAD
        0,  # from the start of the file
        BASE,
        BASE,
        size,
        size,
        5,  # read and execute
        0x1000,
    )
    return header + segment + CODE


def probe(folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "i386-probe")
    with open(path, "wb") as out:
        out.write(program())
    os.chmod(path, 0o755)
    try:
        done = subprocess.run([path], capture_output=True, timeout=60)
    except OSError as error:
        if error.errno == errno.ENOEXEC:
            print(f"the kernel refuses 32-bit programs ({os.strerror(error.errno)})")
            return 1
        print(f"i386 probe: could not start {path}: {error}", file=sys.stderr)
        return 2
    finally:
        os.unlink(path)
    if done.returncode != 0:
        # The kernel loaded it, yet it did not exit 0: no verdict on this host.
        print(f"i386 probe: {path} started but ended with {done.returncode}", file=sys.stderr)
        return 2
    return 0


def self_test():
    """The probe's bytes as outside tools read them."""
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "i386-probe")
        with open(path, "wb") as out:
            out.write(program())
        header = subprocess.run(["readelf", "-h", "-l", path], capture_output=True, text=True)
        expected = [
            "Class:                             ELF32",
            "Data:                              2's complement, little endian",
            "Type:                              EXEC (Executable file)",
            "Machine:                           Intel 80386",
            f"Entry point address:               {ENTRY:#x}",
            "LOAD ",
        ]
        for line in expected:
            if line not in header.stdout:
                failures.append(f"readelf does not show {line!r}")
        if header.returncode != 0 or header.stderr.strip():
            failures.append(f"readelf complains: {header.stderr.strip()}")
        code = subprocess.run(
            ["objdump", "-D", "-b", "binary", "-m", "i386",
             f"--start-address={ENTRY - BASE}", path],
            capture_output=True, text=True)
        words = [line.split("\t")[-1].split() for line in code.stdout.splitlines() if "\t" in line]
        instructions = [" ".join(w) for w in words if w]
        wanted = ["xor %ebx,%ebx", "xor %eax,%eax", "inc %eax", "int $0x80"]
        if instructions != wanted:
            failures.append(f"objdump reads {instructions}, not {wanted}")
    for failure in failures:
        print(f"i386 probe self-test: {failure}", file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if argv == ["--force-refusal"]:
        print("FORCE_NO_I386 is set: treated as a host that runs no 32-bit programs")
        return 1
    if len(argv) == 1 and not argv[0].startswith("-"):
        return probe(argv[0])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    if not shutil.which("readelf") and sys.argv[1:] == ["--self-test"]:
        print("i386 probe self-test: readelf is missing (Debian package binutils)", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
