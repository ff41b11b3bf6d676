#!/usr/bin/env python3
"""ratios.py over fakebench.py: what it reports when the benchmark program runs through, dies
part-way, or dies at exit."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RATIOS = os.path.join(HERE, "ratios.py")
FAKE = os.path.join(HERE, "fakebench.py")

# The two triangle pairs, in the order the program runs them: ours 1 thread, yardstick 1 thread,
# ours 4 threads, yardstick 4 threads.
NAMES = ["BM_ThreeDTriangles/1/real_time", "BM_ThreeDTrianglesLlvmpipe/1/real_time",
         "BM_ThreeDTriangles/4/real_time", "BM_ThreeDTrianglesLlvmpipe/4/real_time"]
ONE = "100,000 lit triangles 1 thread / llvmpipe"
FOUR = "100,000 lit triangles 4 threads / llvmpipe"


def run(end, *extra):
    env = dict(os.environ, FAKE_BENCH_NAMES=",".join(NAMES), FAKE_BENCH_MS="30,20,12,10", FAKE_BENCH_END=end)
    proc = subprocess.run([sys.executable, RATIOS, FAKE, "--only", "lit triangles", "--repetitions", "1"] +
                          list(extra), env=env, capture_output=True, text=True, timeout=120)
    return proc.returncode, proc.stdout


def row(out, pair):
    return next((line for line in out.splitlines() if line.startswith(pair)), "")


class Ratios(unittest.TestCase):
    def test_how_the_program_ended(self):
        # (end, 1-thread row, 4-thread row, last line, status)
        cases = [
            ("ok", "1.50", "1.20", "0 of 2 pairs over their target", 0),
            ("die:2", "1.50", "skipped (BM_ThreeDTriangles/4/real_time not measured)",
             FAKE + " died of SIGSEGV while running BM_ThreeDTriangles/4/real_time", 1),
            ("die:0", "skipped (BM_ThreeDTriangles/1/real_time not measured)",
             "skipped (BM_ThreeDTriangles/4/real_time not measured)",
             FAKE + " died of SIGSEGV while running BM_ThreeDTriangles/1/real_time", 1),
            ("exit", "1.50", "1.20", FAKE + " died of SIGSEGV after its last benchmark (while exiting)", 1),
        ]
        for end, one, four, last, status in cases:
            with self.subTest(end=end):
                code, out = run(end)
                self.assertEqual(status, code, out)
                self.assertIn(one, row(out, ONE), out)
                self.assertIn(four, row(out, FOUR), out)
                self.assertEqual(last, out.splitlines()[-1], out)

    def test_a_cut_run_is_saved_and_loads_again(self):
        with tempfile.TemporaryDirectory() as tmp:
            saved = os.path.join(tmp, "run.json")
            code, out = run("die:3", "--json", saved)
            self.assertEqual(1, code, out)
            with open(saved) as f:
                self.assertRaises(ValueError, json.loads, f.read())  # cut, as the program left it
            proc = subprocess.run([sys.executable, RATIOS, "--load", saved, "--only", "lit triangles"],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(0, proc.returncode, proc.stderr)
            self.assertEqual(row(out, ONE), row(proc.stdout, ONE))
            self.assertIn("1.50", row(proc.stdout, ONE))


if __name__ == "__main__":
    unittest.main()
