"""A real gm-server with its dashboard on free loopback ports, an admin account, and the headless game
playing against it, for the browser tests."""

import base64
import hashlib
import json
import os
import signal
import ssl
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request


class GmServer:
    def __init__(self, gm_server, data_dir, game_config=None, log_path=None):
        self.bin = gm_server
        self.data_dir = data_dir
        os.makedirs(data_dir, exist_ok=True)
        if game_config is not None:
            with open(os.path.join(data_dir, "game.json"), "w") as f:
                json.dump(game_config, f)
        self._log = open(log_path or os.devnull, "wb")
        self._process = None
        self.tracker_url = self.dashboard_url = None

    def add_admin(self, name, password):
        done = subprocess.run([self.bin, "--data-dir", self.data_dir, "--add-admin", name, "--password-stdin"],
                              input=(password + "\n").encode(), capture_output=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("gm-server --add-admin failed: " + done.stderr.decode(errors="replace"))

    def start(self):
        self._process = subprocess.Popen(
            [self.bin, "--data-dir", self.data_dir, "--port", "0", "--admin-port", "0", "--quiet"],
            stdout=subprocess.PIPE, stderr=self._log, stdin=subprocess.DEVNULL)
        # The tracker URL comes first, then the dashboard's line, once each port listens.
        self.tracker_url = self._line().strip()
        line = self._line().strip()
        if not line.startswith("dashboard: "):
            raise RuntimeError("gm-server printed %r where the dashboard's address belongs" % line)
        self.dashboard_url = line[len("dashboard: "):].rstrip("/")
        with open(os.path.join(self.data_dir, "client-gm.json")) as f:
            self.client = json.load(f)
        self.client_config = os.path.join(self.data_dir, "client-gm.json")
        self._tls = ssl.create_default_context(cafile=self.client["caFile"])

    def _line(self):
        line = self._process.stdout.readline().decode()
        if not line:
            code = self._process.wait(timeout=10)
            raise RuntimeError("gm-server exited with %s before it listened (see its log)" % code)
        return line

    def stop(self):
        if self._process and self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            self._process.stdout.close()
            try:
                self._process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._log.close()

    @property
    def store(self):
        return os.path.join(self.data_dir, "gm.sqlite")

    def spki_hash(self):
        """The base64 SHA-256 of the server certificate's public key, as Chromium's SPKI list takes it."""
        cert = os.path.join(self.data_dir, "tls", "server.pem")
        key = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-pubkey"],
                             capture_output=True, check=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"],
                             input=key, capture_output=True, check=True).stdout
        return base64.b64encode(hashlib.sha256(der).digest()).decode()

    def tracker(self, path, fields):
        """POSTs a form to a tracker path as the game does; the HTTP status and the parsed answer."""
        form = {"clientApiVersion": "1.2", "secretKey": self.client["secretKey"],
                "gameId": str(self.client["gameId"])}
        form.update(fields)
        request = urllib.request.Request(self.tracker_url + "/" + path,
                                         data=urllib.parse.urlencode(form).encode(), method="POST")
        try:
            with urllib.request.urlopen(request, context=self._tls, timeout=20) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"{}")

    def initialize(self, device_id, device_model="Desktop PC", lang="English", client_version="1.0"):
        status, answer = self.tracker("initialize", {
            "platform": "0", "environment": "3", "deviceId": device_id, "userAge": "0", "lang": lang,
            "deviceModel": device_model, "deviceOs": "Debian GNU/Linux 12", "clientVersion": client_version,
            "refSource": "NotIntegrated", "adjustId": "NotIntegrated"})
        if status != 200 or answer.get("ServerReturnCode") != 0:
            raise RuntimeError("initialize answered %d: %s" % (status, answer))
        return answer


def play(bumpa, gm_config, data_dir, seed, matches=None, frames=None):
    """Starts the headless game with the bot, for MATCHES matches or FRAMES frames; returns the running
    process."""
    os.makedirs(data_dir, exist_ok=True)
    length = ["--matches", str(matches)] if matches else ["--frames", str(frames)]
    with open(os.path.join(data_dir, "run.log"), "wb") as log:
        run = subprocess.Popen(
            [bumpa, "--headless", "--fast", "--autoplay", "--debug-log", "--seed", str(seed), *length,
             "--data-dir", data_dir, "--gm-config", gm_config],
            stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    run.data_dir = data_dir
    return run


def finish(runs, timeout=120):
    """Waits for every game run; a run that failed stops the test with its log's end."""
    deadline = time.monotonic() + timeout
    for run in runs:
        try:
            code = run.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
            raise RuntimeError("a headless game run took longer than %d s" % timeout)
        if code != 0:
            log = run_log(run.data_dir)[-2000:]
            raise RuntimeError("a headless game run exited with %d:\n%s" % (code, log))


def run_log(data_dir):
    with open(os.path.join(data_dir, "run.log"), errors="replace") as f:
        return f.read()
