# What a process does while it is left alone, read from /proc: its CPU and how
# often its threads wake (voluntary and involuntary context switches). Used by
# the drivers of bench/run-startup and bench/run-idle.
import os
import re
import time


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def switches(pid):
    """(total, {tid: (name, switches)}) over the process's threads now."""
    total, threads = 0, {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                s = f.read()
        except FileNotFoundError:
            continue
        v = int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", s, re.M).group(1))
        n = int(re.search(r"^nonvoluntary_ctxt_switches:\s+(\d+)", s, re.M).group(1))
        name = re.search(r"^Name:\s+(.*)$", s, re.M).group(1)
        threads[tid] = (name, v + n)
        total += v + n
    return total, threads


def measure_idle(pid, seconds):
    """Watches pid for the given seconds: (cpu in % of a core, wake-ups a
    second, the three busiest threads as a text)."""
    hz = os.sysconf("SC_CLK_TCK")
    c0, (_, th0) = cpu_ticks(pid), switches(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    c1, (_, th1) = cpu_ticks(pid), switches(pid)
    dt = time.monotonic() - t0
    cpu = 100.0 * (c1 - c0) / hz / dt
    # Per thread, so that a thread ending in between takes nothing away.
    wake = sum(th1[t][1] - th0.get(t, (None, 0))[1] for t in th1) / dt
    busiest = sorted(((th1[t][1] - th0.get(t, (None, 0))[1], th1[t][0], t) for t in th1), reverse=True)[:3]
    return cpu, wake, ", ".join(f"{n} ({t}) {d / dt:.1f}/s" for d, n, t in busiest)
