#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for the Windows zip: for every library
linked into tarvexnet-cli.exe and zorvik.dll, the Debian source package it
comes from and its licence texts, taken from that package (its upstream
LICENSE file and its machine-readable debian/copyright, as unpacked into
DEPS by scripts/windows-setup.sh or installed with the compiler). CRLF line
ends, for Notepad.

    third_party_notices.py DEPS VERSION OUT
"""
import fnmatch
import re
import sys
from pathlib import Path


def stanzas(copyright_path):
    """The paragraphs of a machine-readable copyright file, as dicts."""
    text = Path(copyright_path).read_text(encoding="utf-8")
    result = []
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        if fields:
            result.append(fields)
    return result


def body(value):
    """A continued field's text: its first line, then the rest unindented."""
    lines = value.split("\n")
    rest = [("" if line.strip() == "." else line[1:] if line.startswith(" ") else line.strip()) for line in lines[1:]]
    return lines[0], "\n".join(rest).strip("\n")


def licence_text(all_stanzas, name, own):
    """The text of licence `name`: the stanza's own, else the stand-alone one."""
    if own:
        return own
    for s in all_stanzas:
        if "Files" not in s and "License" in s:
            short, text = body(s["License"])
            if short == name and text:
                return text
    return ""


def selected(copyright_path, files=(), under=(), everything_stanza=False):
    """Stanzas of a machine-readable copyright file, each as its copyright
    lines and licence text: for each of `files` the last stanza that covers
    it (the rule of the format), the stanzas of the files under each folder
    of `under`, and with `everything_stanza` the one for "*"."""
    everything = stanzas(copyright_path)
    with_files = [s for s in everything if "Files" in s]
    chosen = []
    for path in files:
        covering = [s for s in with_files if any(fnmatch.fnmatch(path, f) for f in s["Files"].split())]
        if covering:
            chosen.append(covering[-1])
    for folder in under:
        chosen += [s for s in with_files if any(f.startswith(folder + "/") for f in s["Files"].split())]
    if everything_stanza:
        chosen = [s for s in with_files if s["Files"].split() == ["*"]] + chosen
    out = []
    for s in chosen:
        name, own = body(s.get("License", ""))
        copyright_lines = re.sub(r"\s+", " ", s.get("Copyright", "")).strip()
        out.append("Files: " + " ".join(s["Files"].split()) + "\nCopyright: " + copyright_lines + "\nLicence: " +
                   name + "\n\n" + licence_text(everything, name, own))
    return out


def debian_version(source_dir):
    first = (Path(source_dir) / "debian" / "changelog").read_text(encoding="utf-8").splitlines()[0]
    return re.match(r"(\S+) \(([^)]+)\)", first).groups()


def main():
    deps, version, out = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    parts = []

    def section(title, package, what, texts):
        parts.append("=" * 78 + "\n" + title + "\n" + package + "\n" + what + "\n" + "=" * 78 + "\n\n" +
                     "\n\n".join(t.strip("\n") for t in texts if t) + "\n")

    def from_source(name, title, what, extra_files=(), more=()):
        package, debian = debian_version(deps / name)
        texts = [(deps / name / "LICENSE").read_text(encoding="utf-8")]
        if extra_files:
            texts += ["Parts of it under other terms, as its Debian copyright file gives them:"]
            texts += selected(deps / name / "debian" / "copyright", files=extra_files)
        section(title, "Debian source package " + package + " " + debian, what, texts + list(more))

    from_source("abseil", "Abseil", "Its hash tables and hashing, in the library and the program. Apache License 2.0.")
    from_source("simdjson", "simdjson", "The JSON parser, in the library. Apache License 2.0.",
                ["include/simdjson/internal/isadetection.h", "src/to_chars.cpp"])
    unicode = Path("/usr/share/doc/unicode-data/copyright")
    unicode_terms = []
    if unicode.exists():
        text = unicode.read_text(encoding="utf-8")
        start = text.find("EXHIBIT 1")
        unicode_terms = ["Its Unicode tables are made from the Unicode Character Database (Debian package "
                         "unicode-data), under these terms:\n\n" + (text[start:] if start >= 0 else text)]
    from_source("re2", "RE2", "The regular expressions of --rules, in the library. BSD 3-clause licence.",
                ["util/rune.cc"], unicode_terms)
    from_source("cli11", "CLI11", "The command line's parser, in the program. BSD 3-clause licence.")

    runtime = Path("/usr/share/doc/mingw-w64-x86-64-dev/copyright")
    crt_stanzas = selected(runtime, under=["mingw-w64-crt"], everything_stanza=True)
    section("MinGW-w64 runtime", "Debian source package mingw-w64 (its copyright file, as installed with "
            "mingw-w64-x86-64-dev)", "The C runtime's start-up code and support library, linked into both.",
            crt_stanzas)
    section("winpthreads", "Debian source package mingw-w64 (its copyright file, as installed with "
            "mingw-w64-x86-64-dev)", "The threads library std::thread runs on, linked into both.",
            [s for s in selected(runtime, under=["mingw-w64-libraries/winpthreads"]) if "tests_pthread" not in s])

    gcc = Path("/usr/share/doc/gcc-mingw-w64-base/copyright").read_text(encoding="utf-8")
    start = gcc.find("GCC RUNTIME LIBRARY EXCEPTION")
    end = gcc.find("requirements of the license of GCC.", start)
    exception = gcc[start:end + len("requirements of the license of GCC.")]
    section("GCC runtime libraries: libstdc++ and libgcc",
            "Debian source package gcc-mingw-w64 (its copyright file, as installed with gcc-mingw-w64-base)",
            "The C++ standard library and the compiler's support code, linked into both. GNU General Public "
            "License version 3 with the GCC Runtime Library Exception 3.1, which lets programs compiled with GCC "
            "carry them under terms of the program's own choosing.",
            [exception])

    head = ("Third-party notices: tarvexnet " + version + " for Windows\n\n"
            "tarvexnet-cli.exe and zorvik.dll are built with the libraries below, linked into them. Each is\n"
            "given with the Debian source package it was taken from and its licence texts.\n\n")
    text = head + "\n".join(parts)
    out.write_bytes(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
