#!/usr/bin/env python3
"""Fails when the program imports a DLL outside the allowed list, or (with
--xp, for the 32-bit program) what Windows XP does not have.

The system's loader resolves the imports before any of the program's code
runs, and looks for a DLL beside the executable first unless the system knows
it (KnownDLLs). The program runs elevated from a folder that others can write
to, so it imports only DLLs the system knows; every other system DLL, the
common controls too (the manifest redirects their name, not the DLLs they
import), is delay-imported (cmake/QuillrunDelayImport.cmake) or loaded from
the system folder by its full path (common/library_search.h). A DLL joins
ALLOWED_DLLS only when the system knows it.

XP's loader refuses a program whose import table names a DLL or a function
the system lacks. The functions below are the ones libraries built for a
later Windows pull in (slim locks, condition variables, one-time
initialisation, the 64-bit tick count, bcrypt's random numbers, newer socket
and path calls).

  check_xp_imports.py --objdump OBJDUMP [--xp] PROGRAM.exe
"""
import argparse
import re
import subprocess
import sys

ALLOWED_DLLS = {
    "advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
    "psapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "ws2_32.dll",
}
MISSING_DLLS = {"bcrypt.dll", "ncrypt.dll", "dwmapi.dll", "propsys.dll"}
MISSING_FUNCTIONS = {
    "AcquireSRWLockExclusive", "AcquireSRWLockShared", "ReleaseSRWLockExclusive",
    "ReleaseSRWLockShared", "InitializeSRWLock", "TryAcquireSRWLockExclusive",
    "TryAcquireSRWLockShared", "InitializeConditionVariable", "SleepConditionVariableCS",
    "SleepConditionVariableSRW", "WakeConditionVariable", "WakeAllConditionVariable",
    "InitOnceExecuteOnce", "InitOnceBeginInitialize", "InitOnceComplete", "GetTickCount64",
    "InterlockedCompareExchange64", "GetFinalPathNameByHandleW", "CreateSymbolicLinkW",
    "CancelIoEx", "GetErrorMode", "SetThreadErrorMode", "QueryFullProcessImageNameW",
    "GetLocaleInfoEx", "LocaleNameToLCID", "LCIDToLocaleName", "CompareStringEx",
    "RegGetValueW", "RegDeleteTreeW", "SHGetKnownFolderPath", "inet_pton", "inet_ntop",
    "InetPtonW", "InetNtopW", "WSAPoll", "if_nametoindex", "FlsAlloc", "FlsGetValue",
    "FlsSetValue", "FlsFree", "GetCurrentProcessorNumber", "BCryptGenRandom",
}


def imports(objdump, program):
    text = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    dll = None
    for line in text.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1)
            yield dll, None
            continue
        entry = re.match(r"\s+[0-9a-fA-F]+\s+\d+\s+(\S+)\s*$", line)
        if dll and entry:
            yield dll, entry.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--xp", action="store_true", help="also refuse what Windows XP does not have")
    parser.add_argument("program")
    args = parser.parse_args()
    problems = []
    for dll, function in imports(args.objdump, args.program):
        if function is None and dll.lower() not in ALLOWED_DLLS:
            problems.append("imports %s, which the loader would look for beside the executable first" % dll)
        if not args.xp:
            continue
        if function is None and dll.lower() in MISSING_DLLS:
            problems.append("imports %s, which XP does not have" % dll)
        elif function in MISSING_FUNCTIONS:
            problems.append("imports %s!%s, which XP does not have" % (dll, function))
    for problem in problems:
        print("%s: %s" % (args.program, problem), file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
