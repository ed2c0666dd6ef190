#!/usr/bin/env python3
"""The slow name resolver of http_resolve_bound_test, run on the host.

Before glibc's resolver asks DNS for a name without a dot, it reads the file
that HOSTALIASES names (the test's ctest entry sets it). A FIFO there holds
every such resolution in its open() until a writer comes: a resolver that
does not answer.

  slow_resolver.py hold FIFO RESULT      makes the FIFO, then writes "held" to RESULT
  slow_resolver.py release FIFO RESULT   writes "waiting" when a resolution is held
                                         there, else "none", to RESULT; then lets it
                                         go and leaves an empty file in the FIFO's
                                         place, so that no later resolution waits
"""
import os
import sys


def write_result(path, text):
    with open(path + ".tmp", "w") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


def hold(fifo, result):
    if os.path.lexists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    write_result(result, "held")


def release(fifo, result):
    try:
        writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:  # ENXIO: nobody has it open for reading
        writer = None
    write_result(result, "waiting" if writer is not None else "none")
    with open(fifo + ".empty", "w"):
        pass
    os.replace(fifo + ".empty", fifo)
    if writer is not None:
        os.close(writer)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("hold", "release"):
        print(__doc__, file=sys.stderr)
        return 2
    {"hold": hold, "release": release}[argv[1]](argv[2], argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
