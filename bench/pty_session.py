#!/usr/bin/env python3
"""One session of the full-screen program on a pseudo-terminal of 100x30.

    bench/pty_session.py QORVELD KEPT STATE_HOME

Puts the file KEPT in place as the kept transcript under STATE_HOME (an
empty file: none), starts the program, ends its welcome window with a key as
soon as it shows, quits at the first prompt, and prints the milliseconds
from the start to the welcome window on the screen (the start-up: the
transcript, with the kept text, is painted in the same update) and the
program's peak RSS in KB.
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import termios
import time


def session(prog, kept, state):
    os.makedirs(f"{state}/qorveld", exist_ok=True)
    shutil.copyfile(kept, f"{state}/qorveld/transcript")
    rss_file = f"{state}/rss"
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        os.chdir(state)
        env = dict(os.environ, TERM="xterm-256color", XDG_STATE_HOME=state)
        os.execve("/usr/bin/time", ["/usr/bin/time", "-f", "%M", "-o", rss_file, prog], env)
    seen = b""

    def until(pattern):
        nonlocal seen
        while pattern not in seen:
            ready, _, _ = select.select([fd], [], [], 10)
            if not ready:
                sys.exit("timed out waiting for " + pattern.decode())
            seen += os.read(fd, 65536)

    until(b"WELCOME")
    welcome = time.perf_counter() - start
    os.write(fd, b" ")
    until(b"Recall")
    os.write(fd, b"quit\r")
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)
    return welcome * 1000, int(open(rss_file).read().split()[-1])


if __name__ == "__main__":
    ms, rss = session(os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3])
    print(f"{ms:.2f} {rss}")
