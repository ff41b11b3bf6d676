#!/usr/bin/env python3
"""A stand-in benchmark program for ratios_test.py: answers --benchmark_list_tests with the names in
FAKE_BENCH_NAMES (comma-separated), reports each in that order as the JSON reporter does (a
benchmark's entries flushed once it is done, the closing brackets at the end), and then ends as
FAKE_BENCH_END says: "ok" (status 0), "die:N" (SIGSEGV while running the benchmark after the first
N) or "exit" (SIGSEGV after every benchmark, before the closing brackets, as a crash at exit).
Benchmark i takes FAKE_BENCH_MS[i] milliseconds (comma-separated)."""
import os
import resource
import signal
import sys


def die():
    sys.stdout.flush()
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core file
    os.kill(os.getpid(), signal.SIGSEGV)


def main():
    names = os.environ["FAKE_BENCH_NAMES"].split(",")
    times = [float(t) for t in os.environ["FAKE_BENCH_MS"].split(",")]
    end = os.environ.get("FAKE_BENCH_END", "ok")
    if "--benchmark_list_tests=true" in sys.argv:
        print("\n".join(names))
        return 0
    print('{\n  "context": {"executable": "fakebench"},\n  "benchmarks": [')
    for i, (name, ms) in enumerate(zip(names, times)):
        if end == "die:%d" % i:
            die()
        print('%s    {"name": "%s", "run_name": "%s", "run_type": "iteration", "repetitions": 1, '
              '"iterations": 1, "real_time": %g, "cpu_time": %g, "time_unit": "ms"}'
              % ("," if i else "", name, name, ms, ms))
        sys.stdout.flush()
    if end == "exit":
        die()
    print("  ]\n}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
