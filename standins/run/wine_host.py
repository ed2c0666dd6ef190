"""Running the Windows program under Wine from the host: which build to run
(the shipped i686 program where a 32-bit wineboot works, else the x86_64
build), its Wine prefix, starting and stopping it, and reading the registry
and paths of that prefix."""
import os
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPTS = os.path.join(ROOT, "scripts")
WINE_ENV = os.path.join(SCRIPTS, "wine-env")
WINE_ARCH = {"i686": "win32", "x86_64": "win64"}


def build_folders(build):
    """{target: folder} of the targets scripts/build made (build/i686, build/x86_64)."""
    return {arch: os.path.join(build, arch) for arch in WINE_ARCH
            if os.path.isdir(os.path.join(build, arch, "CMakeFiles"))}


def make_prefix(wine_arch, prefix):
    """Makes a test prefix, or applies its settings to an existing one; (ok,
    Wine's complaint)."""
    args = [os.path.join(SCRIPTS, "wine-prefix"), wine_arch, prefix]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return done.returncode == 0 and os.path.exists(os.path.join(prefix, "system.reg")), \
        done.stdout.decode("utf-8", "replace").strip()


class WineHost:
    """One architecture's Wine and one prefix."""

    def __init__(self, wine_arch, prefix):
        self.wine_arch = wine_arch
        self.prefix = prefix

    @classmethod
    def choose(cls, build):
        """(host, build folder, target, why not i686): the i686 build where a
        32-bit prefix exists or can be made, else the x86_64 build; each in
        the prefix its suite uses (BUILD/<target>/wineprefix), set up by
        scripts/wine-prefix."""
        folders = build_folders(build)
        reasons = []
        for arch in ("i686", "x86_64"):
            if arch not in folders:
                continue
            prefix = os.path.join(folders[arch], "wineprefix")
            host = cls(WINE_ARCH[arch], prefix)
            # Also on an existing prefix: its settings (fonts) are applied again.
            ok, complaint = make_prefix(host.wine_arch, prefix)
            if ok:
                return host, folders[arch], arch, reasons
            reasons.append("%s: %s" % (arch, complaint.splitlines()[-1] if complaint else "wineboot failed"))
        raise RuntimeError("no Wine prefix could be made: " + "; ".join(reasons))

    def command(self, args, tool="WINELOADER"):
        """A host command line that runs `args` (a Windows program first)
        with this host's loader (or server) and settings."""
        return ["bash", "-c", '. "$0" "$1"; tool=$2; shift 2; exec "${!tool}" "$@"', WINE_ENV, self.wine_arch,
                tool] + list(args)

    def environment(self):
        env = dict(os.environ)
        env["WINEPREFIX"] = self.prefix
        return env

    def start(self, args, cwd, output):
        """Starts a Windows program; its output goes to the file `output`."""
        with open(output, "ab") as sink:
            return subprocess.Popen(self.command(args), cwd=cwd, env=self.environment(), stdout=sink,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    start_new_session=True)

    def run(self, args, cwd=None, timeout=120):
        """Runs a Windows tool to its end; (exit code, output text). The
        output goes through a file, not a pipe: the Wine services that the
        first program of a session starts keep the pipe open long after the
        tool has ended."""
        with tempfile.TemporaryFile() as output:
            done = subprocess.run(self.command(args), cwd=cwd, env=self.environment(), stdout=output,
                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=timeout)
            output.seek(0)
            return done.returncode, output.read().decode("utf-8", "replace")

    def wait_or_kill(self, process, timeout):
        """The program's exit code, or None when it had to be killed."""
        try:
            return signed_exit_code(process.wait(timeout))
        except subprocess.TimeoutExpired:
            kill(process)
            return None

    def server_wait(self, timeout=60):
        """Waits until the prefix's wineserver has nothing left to run."""
        try:
            subprocess.run(self.command(["-w"], tool="WINESERVER"), env=self.environment(), timeout=timeout,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass

    def reg_query(self, key, value):
        """A registry value's data as text, or None."""
        code, text = self.run(["reg", "query", key, "/v", value], timeout=60)
        if code != 0:
            return None
        for line in text.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == value.lower() and parts[1].startswith("REG_"):
                return parts[2] if len(parts) > 2 else ""
        return None

    def reg_delete(self, key, value=None):
        args = ["reg", "delete", key] + (["/v", value] if value else []) + ["/f"]
        self.run(args, timeout=60)


def windows_path(unix_path):
    """The path as the program sees it, through Wine's Z: drive."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def signed_exit_code(code):
    """Wine hands a Windows exit code over as the low 8 bits; a code the
    program printed in its log is the full value. Here: -1 stays -1."""
    return code - 256 if code is not None and code > 127 else code


def kill(process):
    """Ends a started program and what Wine started for it at once."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


def wait_until(condition, timeout, step=0.2):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()
