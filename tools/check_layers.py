#!/usr/bin/env python3
"""Checks the #include lines of the C++ sources against the layering.

The libraries stand on each other in one order, bottom to top:

    platform < runtime < crypto < files < compiler < tools

A library may include headers of its own layer and of the layers below it,
never of one above. crypto/rsa stands on the platform layer alone. Only
platform/ includes operating-system headers (POSIX, Linux or Windows ones;
the C and C++ standard headers are everyone's), and only platform/ includes
platform/internal.h. bench/, tests/ and fuzz/ may include anything but
platform/internal.h.

    check_layers.py [ROOT]     check the tree at ROOT (default: the project)
    check_layers.py --self-test

Exits 1 and names every offending line when the tree breaks a rule.
"""

import os
import re
import sys
import tempfile

LAYERS = ["platform", "runtime", "crypto", "files", "compiler", "tools"]
# Folders that stand outside the order and may include any layer.
FREE = ["bench", "tests", "fuzz"]
# A folder inside a layer with a narrower rule: what it may include.
SUBLAYERS = {"crypto/rsa": ["platform", "crypto/rsa"]}
PRIVATE_HEADER = "platform/internal.h"
SOURCE_ENDINGS = (".cpp", ".cc", ".c", ".h", ".hpp")

OS_HEADERS = {
    # POSIX and Linux
    "aio.h", "alloca.h", "arpa", "asm", "bits", "byteswap.h", "cpio.h", "dirent.h", "dlfcn.h",
    "elf.h", "endian.h", "err.h", "execinfo.h", "fcntl.h", "features.h", "fmtmsg.h",
    "fnmatch.h", "ftw.h", "getopt.h", "glob.h", "grp.h", "iconv.h", "ifaddrs.h", "langinfo.h",
    "libgen.h", "link.h", "linux", "malloc.h", "mntent.h", "mqueue.h", "net", "netdb.h",
    "netinet", "nl_types.h", "paths.h", "poll.h", "pthread.h", "pty.h", "pwd.h", "regex.h",
    "sched.h", "search.h", "semaphore.h", "shadow.h", "spawn.h", "strings.h", "stropts.h",
    "sys", "syscall.h", "syslog.h", "tar.h", "termio.h", "termios.h", "ucontext.h", "ulimit.h",
    "unistd.h", "utime.h", "utmp.h", "utmpx.h", "wordexp.h",
    # Windows
    "bcrypt.h", "commctrl.h", "direct.h", "intrin.h", "io.h", "mmsystem.h", "ntstatus.h",
    "objbase.h", "ole2.h", "oleauto.h", "process.h", "psapi.h", "shellapi.h", "shlobj.h",
    "shlwapi.h", "tchar.h", "tlhelp32.h", "winbase.h", "wincrypt.h", "windef.h", "windows.h",
    "winerror.h", "winnt.h", "winreg.h", "winsock.h", "winsock2.h", "winuser.h", "ws2tcpip.h",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_os_header(name):
    name = name.lower()
    # A folder of system headers (sys/stat.h) counts by its first part.
    return name in OS_HEADERS or name.split("/")[0] in OS_HEADERS


def layer_of(relative):
    """The layer or free folder a path under the root belongs to, or None."""
    for sub in SUBLAYERS:
        if relative == sub or relative.startswith(sub + "/"):
            return sub
    top = relative.split("/")[0]
    return top if top in LAYERS or top in FREE else None


def allowed(source_layer, target_layer):
    if source_layer in SUBLAYERS:
        return target_layer in SUBLAYERS[source_layer]
    if source_layer in FREE or target_layer not in LAYERS + list(SUBLAYERS):
        return True
    target_top = target_layer.split("/")[0]
    return LAYERS.index(target_top) <= LAYERS.index(source_layer)


def check_file(root, relative):
    problems = []
    source_layer = layer_of(relative)
    path = os.path.join(root, relative)
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            where = "%s:%d" % (relative, number)
            if bracket == "<" and is_os_header(name):
                if source_layer in LAYERS or source_layer in SUBLAYERS:
                    if source_layer != "platform":
                        problems.append("%s: OS header <%s> outside platform/" % (where, name))
                continue
            if bracket == '"' and name.startswith("."):
                name = os.path.normpath(os.path.join(os.path.dirname(relative), name))
            name = name.replace(os.sep, "/")
            if name == PRIVATE_HEADER and source_layer != "platform":
                problems.append("%s: %s is private to platform/" % (where, PRIVATE_HEADER))
                continue
            target_layer = layer_of(name) if "/" in name else None
            if target_layer and not allowed(source_layer, target_layer):
                problems.append("%s: %s/ may not include %s, a layer above it" %
                                (where, source_layer, name))
    return problems


def check_tree(root):
    problems = []
    count = 0
    for top in LAYERS + FREE:
        for folder, _, names in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                relative = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                problems += check_file(root, relative)
                count += 1
    return count, problems


def self_test():
    """Runs the check over small trees: clean ones pass, each broken one fails."""
    clean = {
        "platform/sync.cpp": "#include <pthread.h>\n#include \"platform/internal.h\"\n",
        "runtime/store.cpp": "#include <cstdio>\n#include <stdint.h>\n#include \"platform/win32.h\"\n",
        "crypto/rsa/rsa.cpp": "#include \"platform/win32.h\"\n#include \"crypto/rsa/rsa.h\"\n",
        "crypto/sig.cpp": "#include \"runtime/zrruntime.h\"\n#include \"crypto/rsa/rsa.h\"\n",
        "files/open.cpp": "#  include \"crypto/zrsig.h\"\n#include <zlib.h>\n",
        "compiler/main.cpp": "#include \"files/zrfile.h\"\n#include <csignal>\n",
        "tools/tool.cpp": "#include \"compiler/driver.h\"\n",
        "tests/x_test.cpp": "#include <unistd.h>\n#include <sys/wait.h>\n#include \"tools/t.h\"\n",
        "bench/b.cpp": "#include <fcntl.h>\n#include \"platform/testing.h\"\n",
    }
    broken = {
        "runtime/lock.cpp": "#include <pthread.h>\n",
        "compiler/io.cpp": "#include <sys/stat.h>\n",
        "tools/win.cpp": "#include <Windows.h>\n",
        "runtime/close.cpp": "#include \"files/zrfile.h\"\n",
        "crypto/read.cpp": "#include \"files/zrfile.h\"\n",
        "crypto/rsa/pool.cpp": "#include \"runtime/zrruntime.h\"\n",
        "files/up.cpp": "#include \"../compiler/driver.h\"\n",
        "tools/peek.cpp": "#include \"platform/internal.h\"\n",
        "tests/peek_test.cpp": "#include \"platform/internal.h\"\n",
    }
    failures = []

    def write(root, files):
        for relative, text in files.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)

    with tempfile.TemporaryDirectory() as root:
        write(root, clean)
        count, problems = check_tree(root)
        if count != len(clean) or problems:
            failures.append("clean tree: %d files, %s" % (count, problems))
    for relative, text in broken.items():
        with tempfile.TemporaryDirectory() as root:
            write(root, clean)
            write(root, {relative: text})
            _, problems = check_tree(root)
            if len(problems) != 1 or not problems[0].startswith(relative + ":1:"):
                failures.append("%s: expected one problem on line 1, got %s" % (relative, problems))
    for failure in failures:
        print("self-test: " + failure)
    if failures:
        return 1
    print("check_layers self-test: %d broken trees caught" % len(broken))
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) > 2:
        print(__doc__)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    count, problems = check_tree(root)
    for problem in problems:
        print(problem)
    if problems:
        print("layer check: %d problem(s)" % len(problems))
        return 1
    print("layer check: %d sources keep to the layers" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
