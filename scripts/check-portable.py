#!/usr/bin/env python3
"""Compiles every production source with MinGW-w64 (syntax only) to keep the code buildable on Windows.

Reads the compile commands of a configured build, swaps the compiler for MinGW-w64 (posix threads),
puts the third-party headers of this machine beside it (its Qt headers stand in for Windows Qt), and
refuses POSIX-only headers outside the platform layer through a folder of headers that stop the compile.
Exit 0 when every file compiles, 1 otherwise.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

COMPILER = "x86_64-w64-mingw32-g++-posix"
# Headers that exist on POSIX systems only (some also in MinGW, never in MSVC).
POSIX_ONLY = [
    "unistd.h", "sys/wait.h", "spawn.h", "sys/mman.h", "termios.h", "sys/socket.h", "netinet/in.h",
    "arpa/inet.h", "netdb.h", "dlfcn.h", "poll.h", "sys/ioctl.h", "pwd.h", "grp.h", "sys/resource.h",
    "sys/time.h", "sys/select.h", "sys/un.h", "sys/utsname.h", "libgen.h", "dirent.h", "sys/file.h",
    "sys/statvfs.h", "semaphore.h", "syslog.h",
]
# Third-party headers the production code includes, taken from this machine.
THIRD_PARTY = [
    "/usr/include/sqlite3.h", "/usr/include/sqlite3ext.h", "/usr/include/x86_64-linux-gnu/curl",
    "/usr/include/zip.h", "/usr/include/x86_64-linux-gnu/zipconf.h", "/usr/include/zipconf.h",
    "/usr/include/pugixml.hpp", "/usr/include/pugiconfig.hpp", "/usr/include/sodium.h",
    "/usr/include/sodium", "/usr/include/xlsxwriter.h", "/usr/include/xlsxwriter", "/usr/include/proj.h",
    "/usr/include/proj_constants.h", "/usr/include/proj_experimental.h",
    "/usr/include/proj_symbol_rename.h", "/usr/include/geodesic.h", "/usr/include/qt6keychain",
]
# Sources that may use POSIX: the platform layer's POSIX side, tests, benchmarks, generated files.
SKIPPED = re.compile(r"(/tests/|/bench/|_autogen/|_posix\.cpp$|/platform/posix/)")
# Text that only works on POSIX systems, refused outside the platform layer.
POSIX_TEXT = re.compile(r'"/proc/|"/dev/(null|full|tty)"')
HEADER_LINE = re.compile(r"^(\.+) (.+)$")


def posix_includes(stderr: str, root: Path):
    """The POSIX-only headers that a project file includes itself, from the compiler's -H tree."""
    found = []
    stack = []  # stack[d] = the file at depth d + 1
    for line in stderr.splitlines():
        match = HEADER_LINE.match(line)
        if not match:
            continue
        depth, header = len(match.group(1)), match.group(2)
        del stack[depth - 1:]
        parent = stack[-1] if stack else None
        stack.append(header)
        name = next((p for p in POSIX_ONLY if header.endswith("/" + p)), None)
        from_project = parent is None or (parent.startswith(str(root) + "/") and "_autogen" not in parent)
        if name and from_project:
            found.append(f"<{name}> included by {parent or 'the source itself'}")
    return found


def compiler_messages(stderr: str):
    return [line for line in stderr.splitlines()
            if not HEADER_LINE.match(line) and re.search(r"(error|warning|note):", line)]


def production_commands(build: Path, root: Path):
    entries = json.loads((build / "compile_commands.json").read_text())
    seen = set()
    for entry in entries:
        source = Path(entry["file"])
        if not str(source).startswith(str(root) + "/") or SKIPPED.search(str(source)):
            continue
        if source.suffix != ".cpp" or source in seen:
            continue
        seen.add(source)
        yield source, entry


def mingw_arguments(entry, shims: Path):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = [COMPILER, "-fsyntax-only", "-H", "-isystem", str(shims / "third-party")]
    skip_next = False
    for arg in args[1:]:
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-c"):
            skip_next = True
            continue
        if arg in ("-fPIC", "-fPIE", "-pie") or arg.startswith("-fsanitize") or arg.startswith("-g"):
            continue
        if "mkspecs/linux-g++" in arg:
            arg = arg.replace("mkspecs/linux-g++", "mkspecs/win32-g++")
        out.append(arg)
    out.append(entry["file"])
    return out


def make_shims(folder: Path):
    third = folder / "third-party"
    third.mkdir(parents=True, exist_ok=True)
    for item in THIRD_PARTY:
        source = Path(item)
        if source.exists() and not (third / source.name).exists():
            (third / source.name).symlink_to(source)


def main():
    build = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "build"
    extra = [Path(p).resolve() for p in sys.argv[2:]]
    if not (build / "compile_commands.json").exists() or not (build / "CMakeCache.txt").exists():
        print(f"check-portable: no {build}/compile_commands.json; configure the build first", file=sys.stderr)
        return 1
    cache = (build / "CMakeCache.txt").read_text()
    root = Path(re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M).group(1))
    commands = list(production_commands(build, root))
    # The Windows halves of the platform layer are not in the Linux build: compile them with the
    # flags of a source in their folder.
    for path in sorted(root.glob("**/*_win.cpp")):
        if str(path.relative_to(root)).startswith("build"):
            continue
        sibling = next((e for s, e in commands if s.parent == path.parent), commands[0][1])
        commands.append((path, dict(sibling, file=str(path))))
    # Extra files (for checking the check) compile with the flags of the first production file.
    for path in extra:
        commands.append((path, dict(commands[0][1], file=str(path))))
    failures = []
    text_failures = []
    texts = {source for source, _ in commands}
    texts |= {h for h in root.glob("**/*.h") if not SKIPPED.search(str(h)) and "/build" not in str(h.relative_to(root))[:6]}
    for source in sorted(texts):
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            where = f"{source.relative_to(root) if root in source.parents else source}:{number}"
            if POSIX_TEXT.search(line):
                text_failures.append(f"{where}: POSIX-only path: {line.strip()}")
    with tempfile.TemporaryDirectory() as scratch:
        shims = Path(scratch)
        make_shims(shims)

        def compile_one(item):
            source, entry = item
            result = subprocess.run(mingw_arguments(entry, shims), cwd=entry["directory"],
                                    capture_output=True, text=True)
            return source, result

        jobs = int(os.environ.get("VELMARO_PORTABLE_JOBS", os.cpu_count() or 2))
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            for source, result in pool.map(compile_one, commands):
                messages = compiler_messages(result.stderr)
                if result.returncode != 0 or messages:
                    failures.append((source, "\n".join(messages) or result.stderr))
                for found in posix_includes(result.stderr, root):
                    text_failures.append(f"{source}: POSIX-only header {found}")
    for source, errors in failures:
        print(f"--- {source}\n{errors}", file=sys.stderr)
    for line in text_failures:
        print(line, file=sys.stderr)
    print(f"check-portable: {len(commands)} sources, {len(failures)} failed to compile with {COMPILER}, "
          f"{len(text_failures)} POSIX-only headers or paths")
    return 1 if failures or text_failures else 0


if __name__ == "__main__":
    sys.exit(main())
