"""Headless Chromium, Firefox ESR and WebKitGTK, driven alike over their own
remote protocols: Chromium over the DevTools protocol, Firefox over WebDriver
BiDi, WebKit over classic WebDriver (it needs an X display: Xvfb).

    with browsers.launch("chromium") as b:     # or "firefox", "webkit"
        b.open("file:///tmp/page.html")
        b.eval("document.body.dataset.ready")  # the value, through JSON
        b.key("h"); b.click(100, 200); b.move(10, 10)
        png = b.screenshot(); b.title(); b.requests

`requests` lists the URL of every request the page made since the last
open(); blocked() lists what the page's Content-Security-Policy refused it
(Firefox reports no request that its policy stopped, nor file: and data:
loads; Chromium reports those too). The browser runs in its own process group with a fresh profile in a
temporary folder; close() (or leaving the `with`) kills the group and removes
the folder, also after a failure, a timeout or a SIGTERM.

Only the standard library and websocket-client (Debian: python3-websocket).
"""
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import struct
import urllib.error
import zlib
import urllib.request

import websocket


class BrowserError(Exception):
    pass


# DOM key names and what the two protocols need for them: the DevTools
# protocol's code and Windows virtual key code, the WebDriver key value.
_KEYS = {
    " ": ("Space", 32, " "),
    "ArrowLeft": ("ArrowLeft", 37, "\ue012"),
    "ArrowUp": ("ArrowUp", 38, "\ue013"),
    "ArrowRight": ("ArrowRight", 39, "\ue014"),
    "ArrowDown": ("ArrowDown", 40, "\ue015"),
    "Escape": ("Escape", 27, "\ue00c"),
    "Enter": ("Enter", 13, "\ue007"),
    "Tab": ("Tab", 9, "\ue004"),
    "F11": ("F11", 122, "\ue03b"),
    "+": ("NumpadAdd", 107, "+"),
    "-": ("Minus", 189, "-"),
    "[": ("BracketLeft", 219, "["),
    "]": ("BracketRight", 221, "]"),
}


def _key_info(key):
    if key in _KEYS:
        return _KEYS[key]
    if len(key) == 1 and key.isalnum():
        upper = key.upper()
        code = ("Digit" if key.isdigit() else "Key") + upper
        return code, ord(upper), key
    raise BrowserError("no key %r" % key)


# Runs in every page before its own scripts: keeps what the page's policy
# refused ("directive URI"), for blocked().
_BLOCKED_RECORDER = """() => {
  const seen = [];
  Object.defineProperty(window, '__blocked', {value: seen});
  document.addEventListener('securitypolicyviolation',
      e => seen.push(e.effectiveDirective + ' ' + e.blockedURI), true);
}"""


def _wrap(expression):
    # Any value, a promise's too, comes back as JSON text in both protocols.
    return ("(async () => { const v = await (%s);"
            " return v === undefined ? 'null' : JSON.stringify(v); })()" % expression)


class _Socket:
    """One websocket to a browser: commands with ids, events to a handler."""

    def __init__(self, url, on_event):
        self.ws = websocket.create_connection(url, timeout=10, suppress_origin=True)
        self.on_event = on_event
        self.next_id = 0

    def call(self, method, params=None, timeout=30, **extra):
        self.next_id += 1
        ident = self.next_id
        msg = dict(extra, id=ident, method=method, params=params or {})
        self.ws.send(json.dumps(msg))
        deadline = time.monotonic() + timeout
        while True:
            reply = self.receive(deadline, method)
            if reply.get("id") == ident:
                if "error" in reply:
                    raise BrowserError("%s: %s %s" % (method, reply["error"],
                                                      reply.get("message", "")))
                return reply.get("result", {})
            if "method" in reply:
                self.on_event(reply)

    def receive(self, deadline, what):
        left = deadline - time.monotonic()
        if left <= 0:
            raise BrowserError("timed out waiting for " + what)
        self.ws.settimeout(left)
        try:
            return json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            raise BrowserError("timed out waiting for " + what) from None

    def pump(self, until, timeout, what):
        """Handles events until until() is true."""
        deadline = time.monotonic() + timeout
        while not until():
            msg = self.receive(deadline, what)
            if "method" in msg:
                self.on_event(msg)

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass


def png_pixels(data):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG such as the browsers'
    screenshots: rows is a list of bytes objects, 3 or 4 bytes a pixel."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise BrowserError("not a PNG")
    at, idat, width = 8, [], 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise BrowserError("PNG kind %d/%d/%d not read here" % (depth, colour, interlace))
            step = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + n
    raw, stride, rows, prev = zlib.decompress(b"".join(idat)), width * step, [], None
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        f, cur = line[0], bytearray(line[1:])
        up = prev or bytes(stride)
        for i in range(stride):
            a = cur[i - step] if i >= step else 0
            b, c = up[i], up[i - step] if i >= step else 0
            if f == 1:
                cur[i] = (cur[i] + a) & 255
            elif f == 2:
                cur[i] = (cur[i] + b) & 255
            elif f == 3:
                cur[i] = (cur[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(cur))
        prev = cur
    return width, height, rows


class Browser:
    name = "?"

    def __init__(self, width, height, scale=1, touch=False):
        self.width, self.height = width, height
        self.scale, self.touch = scale, touch
        self.dir = tempfile.mkdtemp(prefix="tormelin-%s-" % self.name)
        self.profile = os.path.join(self.dir, "profile")
        os.mkdir(self.profile)
        self.log_path = os.path.join(self.dir, "browser.log")
        self.proc = None
        self.sock = None
        self.requests = []

    # -- the common interface --------------------------------------------
    def open(self, url, timeout=30):
        raise NotImplementedError

    def eval(self, expression, timeout=30):
        raise NotImplementedError

    def key(self, key):
        raise NotImplementedError

    def click(self, x, y):
        raise NotImplementedError

    def move(self, x, y):
        raise NotImplementedError

    def tap(self, x, y):
        """A finger's tap (a touch screen's, where the browser has one)."""
        raise NotImplementedError

    def resize(self, width, height):
        """The page's viewport at a new size, as a turned phone has it."""
        raise NotImplementedError

    def screenshot(self):
        raise NotImplementedError

    def type_text(self, text):
        """Types text into the element that has the focus."""
        raise NotImplementedError

    def chord(self, modifier, key):
        """Presses key with "Control" or "Shift" held."""
        raise NotImplementedError

    def drag(self, points, button=0):
        """Presses the mouse button (0 left, 1 middle, 2 right) at the first
        point, moves through the others and lets go at the last."""
        raise NotImplementedError

    def set_files(self, selector, paths):
        """Chooses the files at paths in the file input that selector finds,
        as the file chooser does."""
        raise NotImplementedError

    def downloads_to(self, folder):
        """Saves what the page downloads into folder, without asking."""
        raise NotImplementedError

    def add_script(self, function):
        """Runs the JavaScript function (its text) in every page opened from
        now on, before the page's own scripts."""
        raise NotImplementedError

    def title(self):
        return self.eval("document.title")

    def blocked(self):
        return self.eval("window.__blocked")

    def poll(self, expression, timeout=5, step=0.05):
        """Evaluates until the value is truthy or the time is up; returns
        the last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.eval(expression)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(step)

    def wait(self, expression, timeout=20):
        """Evaluates until the value is truthy; returns it, or raises."""
        value = self.poll(expression, timeout)
        if not value:
            raise BrowserError("%s: timed out waiting for %s (last %r)" %
                               (self.name, expression, value))
        return value

    # -- process --------------------------------------------------------
    def _start(self, argv, env=None):
        log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     env=dict(os.environ, **(env or {})))
        log.close()

    def _wait_file(self, path, parse, timeout=60):
        """Waits for the browser to write the file at path; returns
        parse(its text) once that does not fail."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise BrowserError("%s ended at start (%s): %s" %
                                   (self.name, self.proc.returncode, self.log_tail()))
            try:
                with open(path) as f:
                    return parse(f.read())
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise BrowserError("%s did not start: %s" % (self.name, self.log_tail()))

    def log_tail(self, n=2000):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-n:].decode("utf-8", "replace")
        except OSError:
            return ""

    def close(self):
        if self.sock:
            self.sock.close()
            self.sock = None
        if self.proc:
            for sig, grace in ((signal.SIGTERM, 3), (signal.SIGKILL, 5)):
                try:
                    os.killpg(self.proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.proc.wait(grace)
                except subprocess.TimeoutExpired:
                    continue
                # The leader is gone; its children may linger a moment.
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                break
            self.proc = None
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _port_and_path(text):
    lines = text.split()
    if len(lines) != 2:
        raise ValueError("not written yet")
    return lines


class Chromium(Browser):
    name = "chromium"

    def __init__(self, width=1280, height=800, scale=1, touch=False, downloads=None, flags=()):
        super().__init__(width, height, scale, touch)
        self.session = None
        self.loaded = False
        try:
            self._start(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                         "--disable-quic", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
                         "--window-size=%d,%d" % (width, height)] + list(flags) + ["about:blank"])
            port, path = self._wait_file(os.path.join(self.profile, "DevToolsActivePort"),
                                         _port_and_path)
            self.sock = _Socket("ws://127.0.0.1:%s%s" % (port, path), self._event)
            pages = [t for t in self.sock.call("Target.getTargets")["targetInfos"]
                     if t["type"] == "page"]
            if not pages:
                pages = [{"targetId": self.sock.call("Target.createTarget",
                                                     {"url": "about:blank"})["targetId"]}]
            self.target = pages[0]["targetId"]
            self.session = self.sock.call("Target.attachToTarget",
                                          {"targetId": self.target, "flatten": True})["sessionId"]
            for domain in ("Page", "Network", "Runtime"):
                self._page(domain + ".enable")
            self.resize(width, height)
            if touch:
                # A phone's or tablet's screen: touch events and a coarse
                # pointer.
                self._page("Emulation.setTouchEmulationEnabled",
                           {"enabled": True, "maxTouchPoints": 5})
            self.add_script(_BLOCKED_RECORDER)
            if downloads:
                self.downloads_to(downloads)
        except BaseException:
            self.close()
            raise

    def _page(self, method, params=None, timeout=30):
        return self.sock.call(method, params, timeout, sessionId=self.session)

    def _event(self, msg):
        if msg.get("sessionId") != self.session:
            return
        if msg["method"] == "Network.requestWillBeSent":
            self.requests.append(msg["params"]["request"]["url"])
        elif msg["method"] == "Page.loadEventFired":
            self.loaded = True

    def open(self, url, timeout=30):
        self.requests = []
        self.loaded = False
        reply = self._page("Page.navigate", {"url": url}, timeout)
        if reply.get("errorText"):
            raise BrowserError("chromium: %s: %s" % (url, reply["errorText"]))
        self.sock.pump(lambda: self.loaded, timeout, "the load of " + url)

    def eval(self, expression, timeout=30):
        reply = self._page("Runtime.evaluate", {"expression": _wrap(expression),
                                                "awaitPromise": True, "returnByValue": True},
                           timeout)
        if "exceptionDetails" in reply:
            d = reply["exceptionDetails"]
            raise BrowserError("chromium: %s: %s" % (
                expression, d.get("exception", {}).get("description", d.get("text"))))
        return json.loads(reply["result"]["value"])

    def key(self, key):
        code, vk, _ = _key_info(key)
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": vk}
        if len(key) == 1:
            down["text"] = key
        self._page("Input.dispatchKeyEvent", down)
        self._page("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                              "windowsVirtualKeyCode": vk})

    def _mouse(self, kind, x, y, **extra):
        self._page("Input.dispatchMouseEvent", dict(extra, type=kind, x=x, y=y))

    def move(self, x, y):
        self._mouse("mouseMoved", x, y)

    def click(self, x, y):
        self._mouse("mouseMoved", x, y)
        for kind in ("mousePressed", "mouseReleased"):
            self._mouse(kind, x, y, button="left", clickCount=1)

    def tap(self, x, y):
        point = [{"x": x, "y": y, "id": 1}]
        self._page("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self._page("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def resize(self, width, height):
        self.width, self.height = width, height
        angle = 90 if self.touch and width > height else 0
        params = {"width": width, "height": height,
                  "deviceScaleFactor": self.scale if self.scale != 1 else 0,
                  "mobile": self.touch}
        if self.touch:
            params["screenOrientation"] = {
                "type": "landscapePrimary" if angle else "portraitPrimary", "angle": angle}
        self._page("Emulation.setDeviceMetricsOverride", params)

    def screenshot(self, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=1)
        return base64.b64decode(self._page("Page.captureScreenshot", params)["data"])

    def navigate(self, url):
        self.requests = []
        self.loaded = False
        self._page("Page.navigate", {"url": url})

    def type_text(self, text):
        self._page("Input.insertText", {"text": text})

    _MODIFIERS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}

    def chord(self, modifier, key):
        code, vk, _ = _key_info(key)
        bit = self._MODIFIERS[modifier]
        for kind in ("rawKeyDown", "keyUp"):
            self._page("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                  "windowsVirtualKeyCode": vk,
                                                  "modifiers": bit})

    def drag(self, points, button=0):
        name = ("left", "middle", "right")[button]
        mask = (1, 4, 2)[button]
        (x0, y0), rest = points[0], points[1:]
        self._mouse("mouseMoved", x0, y0)
        self._mouse("mousePressed", x0, y0, button=name, buttons=mask, clickCount=1)
        for x, y in rest:
            self._mouse("mouseMoved", x, y, button=name, buttons=mask)
        x1, y1 = points[-1]
        self._mouse("mouseReleased", x1, y1, button=name, buttons=0, clickCount=1)

    def set_files(self, selector, paths):
        root = self._page("DOM.getDocument")["root"]["nodeId"]
        node = self._page("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        self._page("DOM.setFileInputFiles", {"nodeId": node, "files": list(paths)})

    def downloads_to(self, folder):
        self.sock.call("Browser.setDownloadBehavior", {"behavior": "allow",
                                                       "downloadPath": folder})

    def emulate_media(self, features):
        """Media features as the page sees them, e.g.
        {"prefers-reduced-motion": "reduce"}; {} for the machine's own."""
        self._page("Emulation.setEmulatedMedia",
                   {"features": [{"name": k, "value": v} for k, v in features.items()]})

    def run_script(self, source):
        """Runs a script's text in the page, outside the page's own
        Content-Security-Policy (as the developer tools' console does)."""
        reply = self._page("Runtime.evaluate", {"expression": source}, 60)
        if "exceptionDetails" in reply:
            raise BrowserError("chromium: a script failed: %s" % reply["exceptionDetails"].get("text"))

    def add_script(self, function):
        self._page("Page.addScriptToEvaluateOnNewDocument", {"source": "(%s)()" % function})

    def title(self):
        return self.sock.call("Target.getTargetInfo", {"targetId": self.target})["targetInfo"]["title"]


class _InputActions:
    """Keys and the pointer through WebDriver's input actions, which
    Firefox's BiDi and WebKit's classic WebDriver take alike: the class
    gives _actions(source)."""

    def key(self, key):
        value = _key_info(key)[2]
        self._actions({"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown", "value": value},
                                   {"type": "keyUp", "value": value}]})

    def _pointer(self, x, y, steps, kind="mouse"):
        self._actions({"type": "pointer", "id": kind, "parameters": {"pointerType": kind},
                       "actions": [{"type": "pointerMove", "x": int(round(x)),
                                    "y": int(round(y))}] + steps})

    def move(self, x, y):
        self._pointer(x, y, [])

    def click(self, x, y):
        self._pointer(x, y, [{"type": "pointerDown", "button": 0},
                             {"type": "pointerUp", "button": 0}])


class Firefox(_InputActions, Browser):
    name = "firefox"

    def __init__(self, width=1280, height=800, scale=1, touch=False, downloads=None):
        super().__init__(width, height, scale, touch)
        self.download_dir = downloads
        # No sound device here: a stand-in audio output lets Web Audio run.
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write('user_pref("media.cubeb.force_mock_context", true);\n')
            # Sound only after a gesture, Web Audio's too.
            f.write('user_pref("media.autoplay.default", 1);\n')
            f.write('user_pref("media.autoplay.block-webaudio", true);\n')
            if downloads:
                for name, value in (("browser.download.folderList", 2),
                                    ("browser.download.dir", downloads),
                                    ("browser.download.useDownloadDir", True),
                                    ("browser.download.always_ask_before_handling_new_types",
                                     False),
                                    ("browser.download.alwaysOpenPanel", False)):
                    f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        try:
            self._start(["firefox-esr", "--headless", "--no-remote", "-profile", self.profile,
                         "--remote-debugging-port=0", "about:blank"],
                        env={"MOZ_HEADLESS": "1", "MOZ_CRASHREPORTER_DISABLE": "1"})
            info = self._wait_file(os.path.join(self.profile, "WebDriverBiDiServer.json"),
                                   json.loads)
            self.sock = _Socket("ws://%s:%d/session" % (info["ws_host"], info["ws_port"]),
                                self._event)
            # Firefox answers once its start-up tasks are done, which takes a
            # while on a busy machine.
            self.sock.call("session.new", {"capabilities": {}}, timeout=120)
            self.context = self.sock.call("browsingContext.getTree")["contexts"][0]["context"]
            self.sock.call("session.subscribe", {"events": ["network.beforeRequestSent"]})
            self.add_script(_BLOCKED_RECORDER)
            self.resize(width, height)
        except BaseException:
            self.close()
            raise

    def _event(self, msg):
        if msg["method"] == "network.beforeRequestSent" and \
                msg["params"].get("context") == self.context:
            self.requests.append(msg["params"]["request"]["url"])

    def open(self, url, timeout=30):
        self.requests = []
        self.sock.call("browsingContext.navigate",
                       {"context": self.context, "url": url, "wait": "complete"}, timeout)

    def eval(self, expression, timeout=30):
        reply = self.sock.call("script.evaluate",
                               {"expression": _wrap(expression), "awaitPromise": True,
                                "target": {"context": self.context},
                                "resultOwnership": "none"}, timeout)
        if reply.get("type") != "success":
            d = reply.get("exceptionDetails", {})
            raise BrowserError("firefox: %s: %s" % (expression, d.get("text", reply)))
        return json.loads(reply["result"]["value"])

    def _actions(self, source):
        self.sock.call("input.performActions", {"context": self.context, "actions": [source]})


    def tap(self, x, y):
        self._actions({"type": "pointer", "id": "finger",
                       "parameters": {"pointerType": "touch"},
                       "actions": [{"type": "pointerMove", "x": int(round(x)),
                                    "y": int(round(y))},
                                   {"type": "pointerDown", "button": 0},
                                   {"type": "pointerUp", "button": 0}]})

    def resize(self, width, height):
        self.width, self.height = width, height
        self.sock.call("browsingContext.setViewport",
                       {"context": self.context, "devicePixelRatio": self.scale,
                        "viewport": {"width": width, "height": height}})

    def screenshot(self, clip=None):
        params = {"context": self.context}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), type="box")
        return base64.b64decode(self.sock.call("browsingContext.captureScreenshot", params)["data"])

    def navigate(self, url):
        self.requests = []
        self.sock.call("browsingContext.navigate",
                       {"context": self.context, "url": url, "wait": "none"})

    def type_text(self, text):
        keys = []
        for ch in text:
            keys += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
        self._actions({"type": "key", "id": "keyboard", "actions": keys})

    _MODIFIERS = {"Alt": "\ue00a", "Control": "\ue009", "Meta": "\ue03d", "Shift": "\ue008"}

    def chord(self, modifier, key):
        held, value = self._MODIFIERS[modifier], _key_info(key)[2]
        self._actions({"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown", "value": held},
                                   {"type": "keyDown", "value": value},
                                   {"type": "keyUp", "value": value},
                                   {"type": "keyUp", "value": held}]})

    def drag(self, points, button=0):
        (x0, y0), rest = points[0], points[1:]
        steps = [{"type": "pointerDown", "button": button}]
        steps += [{"type": "pointerMove", "x": int(round(x)), "y": int(round(y))}
                  for x, y in rest]
        steps.append({"type": "pointerUp", "button": button})
        self._pointer(x0, y0, steps)

    def set_files(self, selector, paths):
        reply = self.sock.call("script.evaluate",
                               {"expression": "document.querySelector(%s)" % json.dumps(selector),
                                "awaitPromise": False, "target": {"context": self.context},
                                "resultOwnership": "root"})
        element = {"sharedId": reply["result"]["sharedId"]}
        self.sock.call("input.setFiles", {"context": self.context, "element": element,
                                          "files": list(paths)})

    def downloads_to(self, folder):
        # Firefox reads these once at start: Firefox(downloads=folder) sets them.
        if folder != self.download_dir:
            raise BrowserError("firefox: launch it with downloads=%r" % folder)


    def add_script(self, function):
        self.sock.call("script.addPreloadScript", {"functionDeclaration": function})


class WebKit(_InputActions, Browser):
    """WebKitGTK's MiniBrowser through WebKitWebDriver (classic WebDriver
    over HTTP). It needs an X display (Xvfb), has no touch screen, no device
    pixel ratio of its own choosing and no scripts run before a page's:
    `requests` lists what the page's resource timing saw, blocked() is
    None."""
    name = "webkit"
    BINARY = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

    def __init__(self, width=1280, height=800, scale=1, touch=False, downloads=None):
        if downloads:
            raise BrowserError("webkit: this driver cannot save downloads")
        super().__init__(width, height, scale, touch)
        self.base = None
        try:
            if not os.environ.get("DISPLAY"):
                raise BrowserError("webkit: no X display (run it under Xvfb)")
            with socket.socket() as s:
                s.bind(("127.0.0.1", 0))
                port = s.getsockname()[1]
            self._start(["WebKitWebDriver", "--port=%d" % port])
            self.base = "http://127.0.0.1:%d" % port
            deadline = time.monotonic() + 30
            while True:
                try:
                    self._http("GET", "/status")
                    break
                except (OSError, BrowserError):
                    if time.monotonic() > deadline or self.proc.poll() is not None:
                        raise BrowserError("webkit: the driver did not start: " + self.log_tail())
                    time.sleep(0.1)
            caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
                "binary": self.BINARY, "args": ["--automation"]}}}}
            self.session = self._http("POST", "/session", caps, timeout=120)["sessionId"]
            self.resize(width, height)
        except BaseException:
            self.close()
            raise

    def _http(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise BrowserError("webkit: %s %s: %s" % (method, path, e.read()[:500])) from None

    def _session(self, method, path, body=None, timeout=60):
        return self._http(method, "/session/%s%s" % (self.session, path), body, timeout)

    def open(self, url, timeout=30):
        self._session("POST", "/url", {"url": url}, timeout)
        self.requests = [url] + self.eval(
            "performance.getEntriesByType('resource').map((e) => e.name)")

    def eval(self, expression, timeout=30):
        script = ("const done = arguments[arguments.length - 1];"
                  "(%s).then((v) => done({value: v}), (e) => done({error: String(e)}));"
                  % _wrap(expression))
        self._session("POST", "/timeouts", {"script": int(timeout * 1000)})
        reply = self._session("POST", "/execute/async", {"script": script, "args": []},
                              timeout + 10)
        if "error" in reply:
            raise BrowserError("webkit: %s: %s" % (expression, reply["error"]))
        return json.loads(reply["value"])

    def _actions(self, source):
        self._session("POST", "/actions", {"actions": [source]})
        self._session("DELETE", "/actions")


    def tap(self, x, y):
        self.click(x, y)   # no touch screen: a finger is a mouse here

    def resize(self, width, height):
        # The window holds the page and MiniBrowser's own bars: grown by
        # what they take, the page gets width x height.
        self.width, self.height = width, height
        self._session("POST", "/window/rect", {"width": width, "height": height})
        for _ in range(6):
            w, h = self.eval("[innerWidth, innerHeight]")
            if (w, h) == (width, height):
                return
            rect = self._session("GET", "/window/rect")
            grown = (rect["width"] + width - w, rect["height"] + height - h)
            # A page that has not yet seen the last size tells a stale one:
            # asked again after a moment.
            if min(grown) > 0:
                self._session("POST", "/window/rect", {"width": grown[0], "height": grown[1]})
            time.sleep(0.2)

    def screenshot(self):
        return base64.b64decode(self._session("GET", "/screenshot"))

    def title(self):
        return self._session("GET", "/title")

    def blocked(self):
        return None

    def close(self):
        if self.base and getattr(self, "session", None):
            try:
                self._http("DELETE", "/session/" + self.session, timeout=10)
            except Exception:
                pass
        super().close()


BROWSERS = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


def launch(name, width=1280, height=800, scale=1, touch=False, downloads=None, flags=()):
    """A browser whose page is width x height CSS px at `scale` device
    pixels each; `touch` makes it a touch screen where the engine can;
    `downloads` names the folder that it saves downloads into; `flags` are
    more of Chromium's command-line switches."""
    more = {"flags": flags} if flags else {}
    return BROWSERS[name](width, height, scale, touch, downloads, **more)


def exit_on_signals():
    """Turns SIGTERM, SIGINT and SIGHUP into SystemExit, so that the `with`
    blocks close their browsers when a test runner gives up on us."""
    def stop(signum, _frame):
        raise SystemExit(128 + signum)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop)
