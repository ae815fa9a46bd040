#!/usr/bin/env python3
"""The window under Xvfb: start-up to the first drawing, key press to the drawn frame,
idle memory and threads. X's DAMAGE extension reports each drawing in pelm's window; XTest
presses the keys. Prints FIGURE lines like the other benchmarks.

    bench/window_lean.py BUILD_DIR [DOCUMENT] [PRESSES]
"""
import ctypes
import ctypes.util
import os
import select
import signal
import statistics
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1])
document = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "share/pelm/sample.txt")
presses = int(sys.argv[3]) if len(sys.argv) > 3 else 200
scale = os.environ.get("PELM_SCALE", "2")

try:
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    damage = ctypes.CDLL("libXdamage.so.1")
except OSError as error:
    print("skipped: no X client libraries:", error)
    sys.exit(0)

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
damage.XDamageCreate.restype = ctypes.c_ulong
damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]

CREATE_NOTIFY, MAP_NOTIFY = 16, 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
REPORT_NON_EMPTY = 3

read_fd, write_fd = os.pipe()
server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1200x24",
                           "-nolisten", "tcp"], pass_fds=[write_fd],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(write_fd)
number = os.read(read_fd, 32).decode().strip()
display_name = ":" + number
x = x11.XOpenDisplay(display_name.encode())
base, error_base = ctypes.c_int(), ctypes.c_int()
if not x or not damage.XDamageQueryExtension(x, ctypes.byref(base), ctypes.byref(error_base)):
    print("skipped: no X server with DAMAGE")
    server.terminate()
    sys.exit(0)
damage_notify = base.value
root = x11.XDefaultRootWindow(x)
x11.XSelectInput(x, root, SUBSTRUCTURE_NOTIFY_MASK)
x11.XSync(x, 0)
event = (ctypes.c_long * 24)()


def next_event(deadline):
    """(type, window) of the next event, or None at the deadline."""
    while not x11.XPending(x):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        select.select([x11.XConnectionNumber(x)], [], [], left)
    x11.XNextEvent(x, event)
    kind = ctypes.c_int.from_buffer(event).value
    return kind, event[5]  # the window of a Create/MapNotify


def wait_damage(timeout=5.0):
    deadline = time.monotonic() + timeout
    while (got := next_event(deadline)) is not None:
        if got[0] == damage_notify:
            return True
    return False


env = {k: v for k, v in os.environ.items() if not k.startswith("PELM_")}
env.update(DISPLAY=display_name, PELM_SCALE=scale, PELM_BEEP="off", PELM_VIDEO="sdl",
           PELM_RESUME="off", PELM_HOME=os.path.join(build, "share/pelm"))
env.pop("WAYLAND_DISPLAY", None)
started = time.monotonic()
pelm = subprocess.Popen(os.environ.get("PELM_BENCH_WRAP", "").split() + [os.path.join(build, "pelm"), document], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd="/tmp")
window = tracker = 0
deadline = started + 20
while (got := next_event(deadline)) is not None:
    if got[0] == CREATE_NOTIFY and not window:
        window = got[1]
        tracker = damage.XDamageCreate(x, window, REPORT_NON_EMPTY)
        x11.XFlush(x)
    elif got[0] == damage_notify:
        break
first_frame = time.monotonic() - started
if not window:
    print("skipped: pelm opened no window")
    pelm.kill()
    server.terminate()
    sys.exit(0)

x11.XSetInputFocus(x, window, 1, 0)
keycode = {k: x11.XKeysymToKeycode(x, ord(k)) for k in "xc"}


def press(key):
    damage.XDamageSubtract(x, tracker, 0, 0)
    began = time.monotonic()
    xtst.XTestFakeKeyEvent(x, keycode[key], 1, 0)
    xtst.XTestFakeKeyEvent(x, keycode[key], 0, 0)
    x11.XFlush(x)
    drawn = wait_damage()
    return (time.monotonic() - began) * 1000 if drawn else None


time.sleep(0.5)
press("x")  # past the banner to the first page
time.sleep(1.0)
status = open(f"/proc/{pelm.pid}/status").read().split("\n")
rss_kb = next(int(line.split()[1]) for line in status if line.startswith("VmRSS"))
threads = next(int(line.split()[1]) for line in status if line.startswith("Threads"))
times = []
for _ in range(presses):  # "c": a new background, the whole frame drawn again
    took = press("c")
    if took is not None:
        times.append(took)
    time.sleep(0.01)
pelm.send_signal(signal.SIGTERM)
pelm.wait()
server.terminate()
server.wait()

times.sort()
print(f"FIGURE window idle RSS: {rss_kb / 1024:.1f} MB (target <= 64)")
print(f"FIGURE window threads: {threads} (target <= 4)")
print(f"FIGURE window key to drawn frame at scale {scale}: median {statistics.median(times):.2f} ms, "
      f"95th {times[int(len(times) * 0.95) - 1]:.2f} ms, max {times[-1]:.2f} ms "
      f"over {len(times)} presses (target <= 4)")
print(f"FIGURE window start-up to first drawn frame: {first_frame * 1000:.0f} ms")
