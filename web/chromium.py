"""Headless Chromium driven through its debugging pipe (--remote-debugging-pipe): JSON
messages ended by NUL on the browser's descriptors 3 and 4, so no port and no download."""

import base64
import fcntl
import json
import os
import select
import subprocess
import sys


def aboveFour(descriptor):
    moved = fcntl.fcntl(descriptor, fcntl.F_DUPFD_CLOEXEC, 5)
    os.close(descriptor)
    return moved


class Browser:
    """One browser with one page, opened at `url`, attached to for Runtime and Page calls."""

    def __init__(self, url, profile, flags=()):
        commands, self.toBrowser = os.pipe()
        self.fromBrowser, replies = os.pipe()
        # Moved above 4, so that placing them on the browser's fds 3 and 4 overwrites neither.
        commands, replies = (aboveFour(fd) for fd in (commands, replies))
        # Playing needs no tap first: the test presses Play through the page.
        flags = [*flags, "--autoplay-policy=no-user-gesture-required", "--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--remote-debugging-pipe", "--hide-scrollbars"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def placePipes():
            os.dup2(commands, 3)
            os.dup2(replies, 4)

        self.process = subprocess.Popen(["chromium", *flags, url], preexec_fn=placePipes, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands)
        os.close(replies)
        self.lastId = 0
        self.pending = b""
        target = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True)["sessionId"]

    def call(self, method, session=None, **params):
        self.lastId += 1
        message = {"id": self.lastId, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.toBrowser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                # A guard against a browser that hangs, not a measure of speed.
                if not select.select([self.fromBrowser], [], [], 300)[0]:
                    sys.exit(f"FAIL: no answer from chromium to {method}")
                chunk = os.read(self.fromBrowser, 1 << 20)
                if not chunk:
                    sys.exit(f"FAIL: chromium ended during {method}")
                self.pending += chunk
            text, self.pending = self.pending.split(b"\0", 1)
            reply = json.loads(text)
            if reply.get("id") == self.lastId:
                if "error" in reply:
                    sys.exit(f"FAIL: {method}: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", self.session, expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            sys.exit(f"FAIL: in the page: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path, **options):
        shot = self.call("Page.captureScreenshot", self.session, format="png", **options)
        path.write_bytes(base64.b64decode(shot["data"]))

    def close(self):
        """Ends the browser with its helper processes, so that none writes to the profile
        folder after it is removed."""
        os.write(self.toBrowser, json.dumps({"id": self.lastId + 1, "method": "Browser.close"}).encode() + b"\0")
        try:
            self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
