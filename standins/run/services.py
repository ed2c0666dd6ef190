"""The platform's loopback stand-ins for one whole run: the HTTP server
(version service, short-link service over HTTPS, report endpoint, repository
server) and the UDP QOS server, each on a free loopback port, always stopped
again by `stop` (also when started only in part).

    with Services(work_dir, repositories) as services:
        services.http_port, services.https_port, services.qos_port
        services.state()          # what the HTTP services received
"""
import json
import os
import socket
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
STANDINS = os.path.dirname(HERE)
PLATFORM_SERVER = os.path.join(STANDINS, "platform_server", "server.py")
QOS_SERVER = os.path.join(STANDINS, "qos_server", "qos_server.py")
START_TIMEOUT = 60.0
STOP_TIMEOUT = 10.0


def free_port():
    """A loopback TCP port nothing listens on (for a service that is down)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_file(path, process, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            with open(path) as source:
                return int(source.read().strip())
        if process.poll() is not None:
            raise RuntimeError("%s ended with %s before it listened" % (process.args[1], process.returncode))
        time.sleep(0.05)
    raise RuntimeError("%s wrote no port within %d s" % (process.args[1], timeout))


class Services:
    """Stand-ins of one run. `qos_answer` None leaves the QOS server out."""

    def __init__(self, work_dir, repositories, platform=None, qos_answer="self", lifetime=1800):
        self.work_dir = work_dir
        self.config = {"repositories": repositories, "platform": platform or {}}
        self.qos_answer = qos_answer
        self.lifetime = lifetime
        self.processes = []
        self.http_port = self.https_port = self.qos_port = 0
        self.qos_log = os.path.join(work_dir, "qos_requests.jsonl")
        self.ca_file = os.path.join(work_dir, "tls", "ca.pem")

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _spawn(self, args):
        log = open(os.path.join(self.work_dir, os.path.basename(args[0]) + ".out"), "ab")
        process = subprocess.Popen([sys.executable] + args, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        log.close()
        self.processes.append(process)
        return process

    def start(self):
        os.makedirs(self.work_dir, exist_ok=True)
        config = os.path.join(self.work_dir, "services.json")
        with open(config, "w", encoding="utf-8") as out:
            json.dump(self.config, out, indent=1)
        ports = {name: os.path.join(self.work_dir, name + ".port") for name in ("http", "https", "qos")}
        for path in ports.values():
            if os.path.exists(path):
                os.remove(path)
        http = self._spawn([PLATFORM_SERVER, "--config", config, "--root", os.path.join(self.work_dir, "served"),
                            "--port-file", ports["http"], "--tls-dir", os.path.join(self.work_dir, "tls"),
                            "--https-port-file", ports["https"], "--lifetime", str(self.lifetime)])
        if self.qos_answer:
            qos = self._spawn([QOS_SERVER, "--bind", "127.0.0.1", "--port", "0", "--answer", self.qos_answer,
                               "--port-file", ports["qos"], "--log", self.qos_log,
                               "--lifetime", str(self.lifetime)])
            self.qos_port = wait_for_file(ports["qos"], qos, START_TIMEOUT)
        # The HTTP port file comes last, once both listeners are up.
        self.http_port = wait_for_file(ports["http"], http, START_TIMEOUT)
        self.https_port = wait_for_file(ports["https"], http, START_TIMEOUT)

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []

    def served_folder(self, repository):
        """Where the server keeps the bytes it serves for a repository."""
        return os.path.join(self.work_dir, "served", repository)

    def _request(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.http_port, path), data=data)
        with urllib.request.urlopen(request, timeout=20) as reply:
            return json.loads(reply.read().decode("utf-8"))

    def state(self):
        """{"reports", "version_requests", "short_link_requests"} so far."""
        return self._request("/__control/state")

    def control(self, **settings):
        return self._request("/__control", settings)

    def qos_requests(self):
        if not os.path.exists(self.qos_log):
            return []
        with open(self.qos_log) as source:
            return [json.loads(line) for line in source if line.strip()]
