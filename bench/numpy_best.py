# The NumPy side's timer, shared by the *_vs_numpy.sh scripts: the best of
# five runs of f, in seconds.
import time


def best(f):
    b = 1e9
    for _ in range(5):
        t = time.perf_counter()
        f()
        b = min(b, time.perf_counter() - t)
    return b
