#!/usr/bin/env python3
"""Run the worked examples of the documentation and compare their output with what is written.

Usage: tools/check_examples.py [--update] [--build BUILD_DIR] FILE...

FILE is Markdown (README.md: fenced code blocks) or a manual page (the .EX/.EE blocks of its
EXAMPLES). In a block, a line "$ command" is run with bash, with the built programs first on the
PATH, in a scratch folder that holds links build (to BUILD_DIR, default build), data and examples
(to the repository's); the commands of one file run one after the other there. A command ending
in a backslash goes on in the next line, after its "> " prompt. The lines that follow, up to the
next "$" or the end of the block, are the output it must print.
With --update, the files are rewritten with the output the programs print now.
"""

import os
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Characters that manual pages write as escapes, and how they print.
MAN_ESCAPES = [("\\(aq", "'"), ("\\(dq", '"'), ("\\(pc", "\u00b7"), ("\\-", "-"), ("\\e", "\\")]


def man_to_text(line):
    for escape, char in MAN_ESCAPES:
        line = line.replace(escape, char)
    return line


def text_to_man(line):
    line = line.replace("\\", "\\e").replace("-", "\\-").replace("'", "\\(aq").replace('"', "\\(dq")
    return line.replace("\u00b7", "\\(pc")


def blocks(lines, manual):
    """Yield (first, last) line indices of the example blocks, exclusive of their fences."""
    start = None
    for i, line in enumerate(lines):
        if manual:
            if line.startswith(".EX"):
                start = i + 1
            elif line.startswith(".EE") and start is not None:
                yield start, i
                start = None
        elif line.startswith("```"):
            if start is None:
                start = i + 1
            else:
                yield start, i
                start = None


def run(command, build, scratch):
    env = dict(os.environ)
    programs = [os.path.join(build, name) for name in ("attform", "attmix", "attcalc")]
    env["PATH"] = os.pathsep.join(programs + [env.get("PATH", "")])
    env["LC_ALL"] = "C"
    done = subprocess.run(["bash", "-c", command], cwd=scratch, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, check=False)
    return done.stdout.decode().splitlines()


def check(path, build, update):
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(build, os.path.join(scratch, "build"))
        for name in ("data", "examples"):
            os.symlink(os.path.join(REPO, name), os.path.join(scratch, name))
        return check_in(path, build, update, scratch)


def check_in(path, build, update, scratch):
    manual = not path.endswith(".md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    failures = 0
    replacements = []  # (first, last, new lines), applied from the end
    for first, last in blocks(lines, manual):
        i = first
        while i < last:
            text = man_to_text(lines[i]) if manual else lines[i]
            if not text.startswith("$ "):
                i += 1
                continue
            command = text[2:]
            i += 1
            while command.endswith("\\") and i < last:
                command += "\n" + (man_to_text(lines[i]) if manual else lines[i]).lstrip("> ")
                i += 1
            out_first = i
            while i < last and not (man_to_text(lines[i]) if manual else lines[i]).startswith("$ "):
                i += 1
            written = [man_to_text(l) if manual else l for l in lines[out_first:i]]
            printed = run(command, build, scratch)
            if printed != written:
                failures += 1
                if update:
                    replacements.append((out_first, i, [text_to_man(l) if manual else l for l in printed]))
                else:
                    print(f"{path}: the example `{command}` prints:", file=sys.stderr)
                    for line in printed:
                        print(f"    {line}", file=sys.stderr)
                    print("  but the text says:", file=sys.stderr)
                    for line in written:
                        print(f"    {line}", file=sys.stderr)
    if update and replacements:
        for first, last, new in reversed(replacements):
            lines[first:last] = new
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print(f"{path}: {failures} example(s) updated")
        return 0
    return failures


def main():
    args = sys.argv[1:]
    update = "--update" in args
    args = [a for a in args if a != "--update"]
    build = "build"
    if "--build" in args:
        k = args.index("--build")
        build = args[k + 1]
        del args[k:k + 2]
    build = os.path.abspath(os.path.join(REPO, build)) if not os.path.isabs(build) else build
    failures = sum(check(os.path.join(REPO, path) if not os.path.isabs(path) else path, build, update)
                   for path in args)
    if failures and not update:
        sys.exit(f"check_examples: {failures} example(s) differ from what the programs print; "
                 "tools/check_examples.py --update rewrites them")


if __name__ == "__main__":
    main()
