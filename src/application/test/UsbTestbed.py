# Runs a command over a udev testbed of made-up USB devices, and plugs and
# unplugs devices while it runs.
#
#   UsbTestbed.py <control folder> <devices file> -- env -i ... <program> ...
#
# The devices file (umockdev's description form) is there from the start.
# "<name>.plug" appearing in the control folder adds the devices it
# describes and announces each; "<name>.unplug" (holding sysfs paths, one a
# line) removes them again, each announced first as the kernel does;
# "<name>.announce" announces their removal and leaves them. Ends with the
# command's exit status; the command dies with it.
import ctypes
import os
import signal
import subprocess
import sys
import time

# The testbed's own udev calls (those that announce a device) must see the
# testbed too: the script runs under umockdev's preload, as its wrapper
# would start it.
if "libumockdev-preload" not in os.environ.get("LD_PRELOAD", ""):
    os.execve(sys.executable, [sys.executable] + sys.argv,
              dict(os.environ, LD_PRELOAD="libumockdev-preload.so.0"))

import gi  # noqa: E402

gi.require_version("UMockdev", "1.0")
from gi.repository import UMockdev  # noqa: E402

control, devices, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
command = rest[rest.index("--") + 1:]

testbed = UMockdev.Testbed.new()
with open(devices) as described:
    testbed.add_from_string(described.read())
# No device node is emulated: without its default ioctl handler the preload
# leaves /dev alone, where it would keep a socket for each failed open (the
# sound library probes 32 cards) until its table overflows.
os.remove(os.path.join(testbed.get_root_dir(), "ioctl", "_default"))

# The program's environment is cleared by env -i: the preload goes after it.
given = ["LD_PRELOAD=libumockdev-preload.so.0", "UMOCKDEV_DIR=" + testbed.get_root_dir()]
at = 2 if command[:2] == ["env", "-i"] else 0
command[at:at] = given
command = [word + ":verify_asan_link_order=0" if word.startswith("ASAN_OPTIONS=") else word
           for word in command]


def die_with_parent():
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


program = subprocess.Popen(command, preexec_fn=die_with_parent)
done = set()
while program.poll() is None:
    for name in sorted(os.listdir(control)):
        if name in done:
            continue
        path = os.path.join(control, name)
        if name.endswith(".plug"):
            with open(path) as described:
                text = described.read()
            testbed.add_from_string(text)
            for block in text.split("\n\n"):
                lines = block.strip().splitlines()
                if lines and lines[0].startswith("P: ") and "E: DEVTYPE=usb_device" in lines:
                    testbed.uevent("/sys" + lines[0][3:], "add")
        elif name.endswith(".unplug") or name.endswith(".announce"):
            with open(path) as listed:
                for syspath in listed.read().split():
                    testbed.uevent(syspath, "remove")
                    if name.endswith(".unplug"):
                        testbed.remove_device(syspath)
        else:
            continue
        done.add(name)
    time.sleep(0.1)
sys.exit(program.returncode)
