"""Debian's chromium, headless, driven through its DevTools protocol: a page
opened from file://, what it logged and ran, what it shows at a width, and a
screenshot of it. The protocol is JSON over a WebSocket (python3-websocket);
the browser is the one installed, never one fetched."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket

# How long the browser may take to start, and a page to load, on a loaded
# machine.
START_SECONDS = 90
LOAD_SECONDS = 120


# Where Debian's chromium package puts the browser.
DEBIAN_CHROMIUM = "/usr/bin/chromium"


class BrowserError(Exception):
    pass


def find_chromium():
    """The browser that PATH finds as chromium; BrowserError, in one line that
    says where it was looked for and what to do, where there is none."""
    program = shutil.which("chromium")
    if program is None:
        path = "".join(c if c.isprintable() else "?" for c in os.environ.get("PATH", os.defpath))
        if os.access(DEBIAN_CHROMIUM, os.X_OK):
            what = f"{DEBIAN_CHROMIUM} is installed: put {os.path.dirname(DEBIAN_CHROMIUM)} on PATH"
        else:
            what = "install Debian's chromium package"
        raise BrowserError(f"no chromium on PATH ({path}): {what}")
    return program


class Chromium:
    def __init__(self, program=None):
        program = program or find_chromium()
        self.profile = tempfile.mkdtemp(prefix="blendgrid-chromium-")
        # Nothing from the network: a closed network refuses the browser's
        # own connections, and a page of ours fetches nothing.
        flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--no-default-browser-check", "--disable-extensions", "--hide-scrollbars",
                 "--force-device-scale-factor=1", "--font-render-hinting=none",
                 "--remote-debugging-port=0", "--user-data-dir=" + self.profile]
        # Chromium will not start as root in its sandbox; nobody else loses it.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen(
            [program, *flags, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port = self._port()
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=30))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=LOAD_SECONDS,
                                                  suppress_origin=True)
        self.next_id = 0
        self.events = []
        for domain in ("Page", "Runtime", "Log", "Debugger"):
            self.call(domain + ".enable")

    def _port(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise BrowserError(f"chromium exited {self.process.returncode} as it started")
            try:
                with open(active) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            except FileNotFoundError:
                pass
            time.sleep(0.1)
        raise BrowserError(f"chromium did not open its DevTools port in {START_SECONDS} s")

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.kill()
            self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.socket.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == mine:
                if "error" in message:
                    raise BrowserError(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def wait_for(self, method):
        deadline = time.monotonic() + LOAD_SECONDS
        while time.monotonic() < deadline:
            for i, event in enumerate(self.events):
                if event["method"] == method:
                    return self.events.pop(i)
            message = json.loads(self.socket.recv())
            if "method" in message:
                self.events.append(message)
        raise BrowserError(f"no {method} in {LOAD_SECONDS} s")

    def open(self, path, width=1200, height=900):
        """Loads the page at path; returns what it logged as errors and the
        scripts that it ran of its own."""
        self.view(width, height)
        self.events.clear()
        url = "file://" + os.path.abspath(path)
        self.call("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")
        self.evaluate("1")  # whatever the load queued has come in
        errors, scripts = [], []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                errors.append(params["exceptionDetails"].get("text", "an exception"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                errors.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                errors.append(params["entry"]["text"])
            elif method == "Page.javascriptDialogOpening":
                scripts.append("a dialog: " + params.get("message", ""))
            elif method == "Debugger.scriptParsed" and params.get("url", "").startswith("file://"):
                scripts.append(params["url"])
        return errors, scripts

    def view(self, width, height=900, media=""):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)
        self.call("Emulation.setEmulatedMedia", media=media)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression[:60]}...: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path, width=1200):
        """The whole page, at width, as a PNG file."""
        self.view(width)
        height = self.evaluate("Math.ceil(document.documentElement.scrollHeight)")
        self.view(width, height)
        shot = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
