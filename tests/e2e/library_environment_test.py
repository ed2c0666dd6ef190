"""What the player's environment names does not steer the TLS libraries: a
silent run to the end with OPENSSL_CONF naming a configuration whose
provider and engine sections load a marker library (OPENSSL_MODULES and
OPENSSL_ENGINES naming its folder), SSLKEYLOGFILE naming a file, and
SSL_CERT_FILE and SSL_CERT_DIR naming the CA of the short-link stand-in,
which no CaFile names: the marker is never loaded, no key-log file appears,
and the short-link lookup still refuses that CA (the service is asked
nothing; the attribution report carries no long code)."""
import glob
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
from e2e_support import E2eTest  # noqa: E402

MARKER = "config_module.dll"
# The program's parent is the driver: its name gives the promote id "run",
# which the program then looks up at the short-link service.
PROMOTE_PATTERN = "^(run)_driver$"

CONFIGURATION = """openssl_conf = quillrun_test_init

[quillrun_test_init]
providers = provider_section
engines = engine_section

[provider_section]
marker = marker_provider

[marker_provider]
module = {module}
activate = 1

[engine_section]
marker = marker_engine

[marker_engine]
dynamic_path = {module}
init = 1
"""


def forward_slashes(path):
    """A Windows path the configuration's syntax keeps as written."""
    return e2e_support.wine_host.windows_path(path).replace("\\", "/")


def untrusted_lookup_settings(settings, services):
    settings["Network"]["CaFile"] = ""
    settings["GameParam"]["UARegExp"] = PROMOTE_PATTERN


class LibraryEnvironment(E2eTest):
    def setUp(self):
        super().setUp()
        self.saved = {}

    def set_environment(self, values):
        for name, value in values.items():
            self.saved.setdefault(name, os.environ.get(name))
            os.environ[name] = value

    def restore_environment(self):
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self.saved = {}

    def tearDown(self):
        self.restore_environment()

    def test_configuration_key_log_and_ca_files_named_by_the_environment_are_ignored(self):
        module = e2e_support.run_folder.find_in_build(e2e_support.BUILD, MARKER)
        with self.new_run(edit_settings=untrusted_lookup_settings) as run:
            library_dir = os.path.join(run.work_dir, "openssl")
            os.makedirs(library_dir)
            shutil.copy2(module, library_dir)
            configuration = os.path.join(library_dir, "openssl.cnf")
            e2e_support.run_folder.write_text(
                configuration, CONFIGURATION.format(module=forward_slashes(os.path.join(library_dir, MARKER))))
            key_log = os.path.join(run.work_dir, "tls_keys.log")
            ca_file = run.services.ca_file
            windows = e2e_support.wine_host.windows_path
            self.set_environment({
                "OPENSSL_CONF": windows(configuration),
                "OPENSSL_MODULES": windows(library_dir),
                "OPENSSL_ENGINES": windows(library_dir),
                "SSLKEYLOGFILE": windows(key_log),
                "SSL_CERT_FILE": windows(ca_file),
                "SSL_CERT_DIR": windows(os.path.dirname(ca_file)),
            })
            try:
                result = self.run_silently(run)
            finally:
                self.restore_environment()
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(glob.glob(os.path.join(library_dir, "*.loaded")), [], "the marker library was loaded")
        self.assertFalse(os.path.exists(key_log), "a key-log file was written")
        attribution = [ext for action, _, ext in record["reports"] if action == "intl_ua"]
        self.assertEqual(len(attribution), 1, summary)
        self.assertIn("'short_code':'run'", attribution[0], summary)
        self.assertIn("'long_code':''", attribution[0], summary)
        self.assertEqual(record["short_link_requests"], 0, summary)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)


if __name__ == "__main__":
    e2e_support.main()
