"""Libraries planted in the folder the program starts from (its executable's
folder, and its current folder) under the names of system libraries that the
system's loader does not know: a silent run to the end loads none of them,
with Wine told to prefer a library it finds over its own. Each planted
library leaves "<name>.dll.loaded" when a process loads it.

Wine's own libraries import some of those names themselves, and Wine looks
for their imports beside the executable too, where Windows takes the known
DLLs' dependencies from the system. A probe that imports only DLLs the
system knows shows which: those names cannot be told apart here, are not
planted for the program's run and are reported as skipped."""
import glob
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
from e2e_support import E2eTest  # noqa: E402

PLANTED = ("version", "dbghelp", "iphlpapi", "msimg32", "crypt32", "comctl32", "gdiplus")
PROBE = "known_imports_probe.exe"


def take_markers(folder):
    """{library file name: [processes that loaded it]}; the markers go."""
    loaded = {}
    for marker in glob.glob(os.path.join(folder, "*.loaded")):
        with open(marker, encoding="utf-8", errors="replace") as text:
            loaded[os.path.basename(marker)[:-len(".loaded")].lower()] = sorted(set(text.read().split("\n")) - {""})
        os.remove(marker)
    return loaded


class PlantedLibraries(E2eTest):
    def setUp(self):
        super().setUp()
        self.saved_overrides = os.environ.get("WINEDLLOVERRIDES")

    def tearDown(self):
        if self.saved_overrides is None:
            os.environ.pop("WINEDLLOVERRIDES", None)
        else:
            os.environ["WINEDLLOVERRIDES"] = self.saved_overrides

    def test_a_run_from_a_folder_holding_them_loads_none(self):
        planted_dir = os.path.join(e2e_support.BUILD, "tests", "e2e", "planted")
        with self.new_run() as run:
            for name in PLANTED:
                shutil.copy2(os.path.join(planted_dir, name + ".dll"), run.folder)
            shutil.copy2(os.path.join(planted_dir, PROBE), run.folder)
            os.environ["WINEDLLOVERRIDES"] = ",".join(PLANTED) + "=n,b"
            code, output = self.host.run([os.path.join(run.folder, PROBE)], cwd=run.folder)
            self.assertEqual(code, 0, output)
            # Those would stand in for Wine's own imports in the program too.
            wine_own = [name for name in PLANTED if name + ".dll" in take_markers(run.folder)]
            for name in wine_own:
                os.remove(os.path.join(run.folder, name + ".dll"))
            result = self.run_silently(run)
            os.environ.pop("WINEDLLOVERRIDES")
            record = run.record(result["exit_code"])
        loaded = take_markers(run.folder)
        for name in PLANTED:
            with self.subTest(library=name):
                if name in wine_own:
                    self.skipTest("Wine's own libraries load %s.dll for any program" % name)
                self.assertFalse(name + ".dll" in loaded, "loaded by %s" % loaded.get(name + ".dll"))
        self.assertEqual(result["exit_code"], 0, self.describe(record))

if __name__ == "__main__":
    e2e_support.main()
