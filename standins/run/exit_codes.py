"""The program's exit codes, read from app/exit_codes.h so that the harness
never copies a number: every `constexpr int32_t NAME = NUMBER;` line."""
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "app", "exit_codes.h")
CODE_LINE = re.compile(r"^constexpr int32_t (\w+) = (-?\d+);", re.MULTILINE)


def read(path=HEADER):
    """{name: number} of every code line of the header."""
    with open(path, encoding="utf-8") as header:
        return {name: int(number) for name, number in CODE_LINE.findall(header.read())}


CODES = read()


def code(name):
    """The number of the code `name` (as the header spells it)."""
    if name not in CODES:
        raise KeyError("%s: no exit code %s" % (HEADER, name))
    return CODES[name]
