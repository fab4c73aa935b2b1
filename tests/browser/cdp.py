"""Headless Chromium driven over the DevTools protocol, through Debian's python3-websocket.

Only the stable protocol domains are used (Target, Page, Runtime, Emulation), so a newer Chromium from
Debian's security updates keeps working. One browser per test run; each page lives in its own browser
context, so cookies of one test never reach another.
"""

import base64
import json
import os
import shutil
import subprocess
import time

import websocket


class ProtocolError(Exception):
    pass


class PageError(Exception):
    """A script in the page threw, or a condition did not come true in time."""


class Browser:
    def __init__(self, profile_dir, spki_hashes=(), log_path=None):
        exe = shutil.which("chromium")
        if not exe:
            raise RuntimeError("chromium is not installed: scripts/deps installs it")
        os.makedirs(profile_dir, exist_ok=True)
        args = [
            exe,
            "--headless=new",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-gpu",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-sync",
            "--disable-component-update",
            "--mute-audio",
            "--hide-scrollbars",
            "--font-render-hinting=none",
            "--remote-debugging-port=0",
            "--user-data-dir=" + profile_dir,
        ]
        # The server's own certificate is trusted by its key and nothing else is: every other
        # certificate error still stops the page.
        if spki_hashes:
            args.append("--ignore-certificate-errors-spki-list=" + ",".join(spki_hashes))
        # Chromium refuses to start its sandbox as root (CI runs as root).
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        self._log = open(log_path or os.devnull, "wb")
        self._process = subprocess.Popen(args, stdout=self._log, stderr=self._log, stdin=subprocess.DEVNULL)
        port_file = os.path.join(profile_dir, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while True:
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[1]:
                    break
            if self._process.poll() is not None:
                raise RuntimeError("chromium exited with %d before it listened" % self._process.returncode)
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("chromium did not open its DevTools port within 30 s")
            time.sleep(0.05)
        url = "ws://127.0.0.1:%s%s" % (lines[0].strip(), lines[1].strip())
        # Chromium turns away DevTools connections that carry an Origin it was not told to allow.
        self._ws = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self._next_id = 0
        self._events = []

    def close(self):
        ws = getattr(self, "_ws", None)
        if ws:
            try:
                self.send("Browser.close")
            except Exception:
                pass
            ws.close()
            self._ws = None
        if self._process.poll() is None:
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._log.close()

    def send(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._ws.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline, method)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            if "method" in reply:
                self._events.append(reply)

    def wait_event(self, method, session=None, timeout=30, where=lambda params: True):
        """The first event named METHOD (of SESSION, its params matching WHERE) not yet taken, waiting
        up to TIMEOUT seconds."""
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self._events):
                if (event["method"] == method and (session is None or event.get("sessionId") == session)
                        and where(event.get("params", {}))):
                    return self._events.pop(i)
            self._events.append(self._receive(deadline, method))

    def take_events(self, method, session=None):
        """Every event named METHOD that has arrived so far, read from the socket without waiting."""
        self._ws.settimeout(0.01)
        try:
            while True:
                self._events.append(json.loads(self._ws.recv()))
        except websocket.WebSocketTimeoutException:
            pass
        finally:
            self._ws.settimeout(30)
        taken = [e for e in self._events if e["method"] == method and (session is None or e.get("sessionId") == session)]
        self._events = [e for e in self._events if e not in taken]
        return taken

    def _receive(self, deadline, waiting_for):
        left = deadline - time.monotonic()
        if left <= 0:
            raise ProtocolError("no answer to %s in time" % waiting_for)
        self._ws.settimeout(left)
        try:
            return json.loads(self._ws.recv())
        except websocket.WebSocketTimeoutException:
            raise ProtocolError("no answer to %s in time" % waiting_for) from None

    def new_page(self, width=1280, height=800, mobile=False):
        context = self.send("Target.createBrowserContext", {"disposeOnDetach": True})["browserContextId"]
        target = self.send("Target.createTarget", {"url": "about:blank", "browserContextId": context})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target, context)
        page.send("Page.enable")
        page.send("Page.setLifecycleEventsEnabled", {"enabled": True})
        page.send("Runtime.enable")
        # Refused scripts and styles are kept where a test can read them (the page's policy allows
        # only its own files, and a refusal there is a fault of the page).
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.__refused = [];
            document.addEventListener("securitypolicyviolation",
                (e) => window.__refused.push(e.violatedDirective + " " + (e.blockedURI || "inline")));
        """})
        page.resize(width, height, mobile)
        return page


class Page:
    def __init__(self, browser, session, target, context):
        self.browser = browser
        self.session = session
        self._target = target
        self._context = context

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self._target})
        self.browser.send("Target.disposeBrowserContext", {"browserContextId": self._context})

    def resize(self, width, height, mobile=False):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})

    def goto(self, url):
        """Opens URL and waits until that document (after any redirect) has loaded."""
        self.browser.take_events("Page.lifecycleEvent", self.session)
        result = self.send("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise PageError("cannot open %s: %s" % (url, result["errorText"]))
        # A change of the #fragment alone stays in the document: no loader, no load event.
        loader = result.get("loaderId")
        if loader:
            self.browser.wait_event("Page.lifecycleEvent", self.session,
                                    where=lambda p: p.get("name") == "load" and p.get("loaderId") == loader)

    def evaluate(self, expression, timeout=30):
        """The value of EXPRESSION in the page (awaited when it is a promise), as JSON gives it."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True, "userGesture": True}, timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise PageError("%s\n  in: %s" % (text, expression[:200]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=15):
        """Polls EXPRESSION until it is truthy and returns its value."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            # While the page navigates, the old document can be gone before the new one has a body.
            try:
                value = self.evaluate(expression)
                if value:
                    return value
            except (PageError, ProtocolError) as error:
                value, last = None, error
            if time.monotonic() > deadline:
                raise PageError("still false after %g s: %s%s" % (timeout, expression, "\n  last error: %s" % last if last else ""))
            time.sleep(0.05)

    def click(self, selector):
        """A real mouse click in the middle of the first element SELECTOR matches."""
        box = self.evaluate("""(() => {
            const e = document.querySelector(%s);
            if (!e) return null;
            e.scrollIntoView({block: "center"});
            const r = e.getBoundingClientRect();
            return {x: r.x + r.width / 2, y: r.y + r.height / 2};
        })()""" % json.dumps(selector))
        if not box:
            raise PageError("nothing to click: " + selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": box["x"], "y": box["y"], "button": "left", "clickCount": 1})

    def type(self, selector, text):
        """Focuses the field, empties it and types TEXT into it as a keyboard would."""
        if not self.evaluate("""(() => {
            const e = document.querySelector(%s);
            if (!e) return false;
            e.focus();
            e.select && e.select();
            return true;
        })()""" % json.dumps(selector)):
            raise PageError("no field to type in: " + selector)
        self.send("Input.insertText", {"text": text})

    def refused(self):
        """What the page's content policy refused since the page loaded."""
        return self.evaluate("window.__refused || []")

    def url(self):
        return self.evaluate("location.href")

    def exceptions(self):
        """Uncaught exceptions in the page since the last call, as text."""
        return [e["params"]["exceptionDetails"].get("exception", {}).get("description", "")
                or e["params"]["exceptionDetails"].get("text", "")
                for e in self.browser.take_events("Runtime.exceptionThrown", self.session)]

    def screenshot(self, path):
        """A PNG of the whole page at the current width, however tall it is."""
        height = self.evaluate("Math.ceil(document.documentElement.scrollHeight)")
        width = self.evaluate("document.documentElement.clientWidth")
        data = self.send("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
