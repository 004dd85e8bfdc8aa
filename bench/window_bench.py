#!/usr/bin/env python3
"""The window against the floor of its stack, side by side in one run.

Starts talvor_bench_window alternately as the application ("app") and as a bare
WebKitGTK window on the same page ("bare"), several times each, and prints the
medians of: cold start to first paint (process start until the page's first
contentful paint) and to the first screen (the interface past its loading
text), resident memory of the whole process tree, and the round trip of an
app_version call from the page (timed over blocks of 100 calls).

Run through bench/window_bench, which builds the release binary and provides a
virtual display and a D-Bus session.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("RUNS", "7"))


def one_run(binary, mode):
    env = dict(os.environ, XDG_DATA_HOME=tempfile.mkdtemp(prefix="talvor-bench-"))
    # The page reports its times on the wall clock, so the start is taken there.
    start_ms = time.time() * 1000
    proc = subprocess.Popen([binary, mode], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, env=env)
    result = {}
    for line in proc.stdout:
        words = line.split()
        if words[0] == "first_paint_epoch_ms":
            result["start_ms"] = int(words[1]) - start_ms
        elif words[0] == "screen_epoch_ms":
            result["screen_ms"] = int(words[1]) - start_ms
        elif words[0] == "rss_kb":
            result["rss_mb"] = int(words[1]) / 1024
        elif words[0] == "rtt_us":
            result["rtt_p50_us"], result["rtt_p90_us"], result["rtt_mean_us"] = map(int, words[1:4])
    proc.wait()
    return result


def main():
    binary = sys.argv[1]
    samples = {"bare": [], "app": []}
    for _ in range(RUNS):
        for mode in ("bare", "app"):
            samples[mode].append(one_run(binary, mode))
    keys = [("start_ms", "cold start to first paint, ms"),
            ("screen_ms", "cold start to first screen, ms"), ("rss_mb", "process tree RSS, MiB"),
            ("rtt_p50_us", "app_version round trip p50 of blocks, us"),
            ("rtt_p90_us", "app_version round trip p90 of blocks, us"),
            ("rtt_mean_us", "app_version round trip mean, us")]
    print(f"{RUNS} runs each, medians")
    print(f"{'':34} {'bare':>9} {'app':>9} {'app/bare':>9}")
    for key, label in keys:
        bare = statistics.median(s[key] for s in samples["bare"])
        app = statistics.median(s[key] for s in samples["app"])
        print(f"{label:34} {bare:9.1f} {app:9.1f} {app / bare if bare else float('nan'):9.2f}")


if __name__ == "__main__":
    main()
