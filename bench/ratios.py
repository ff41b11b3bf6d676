#!/usr/bin/env python3
"""Runs the frame-speed benchmarks beside their yardsticks in one run and prints each ratio.

    bench/ratios.py BUILD/bench/tamsel_bench [--core N] [--repetitions 5] [--json OUT]
    bench/ratios.py --load OUT          # the ratios of a run saved with --json
    bench/ratios.py BUILD/bench/tamsel_bench --only star --only polyline   # some pairs only

Every benchmark is repeated (default 5 times, pinned to one core with taskset when --core is
given); the ratio is the median of ours over the median of the yardstick, both from this run,
on the benchmark thread's CPU time (wall time for both where ours runs on a worker thread).
The spread is (slowest - fastest) / median of ours. A pair whose yardstick is not built (an
optional package missing) is reported as skipped. When the benchmark program dies (a signal or a
failing status), the pairs measured before are still reported (and saved with --json), then the
benchmark that was running and how the program ended; the exit status is then 1.
"""
import argparse
import json
import shutil
import signal
import subprocess
import sys

# (what, ours, yardstick, target ratio, spread limit or None)
PAIRS = [
    ("sprite frame / pixman", "BM_SpriteEngineTypicalFrame/sharedGlyph:0", "BM_PixmanTypicalFrame", 1.5, None),
    ("sprite frame / memcpy 720p", "BM_SpriteEngineTypicalFrame/sharedGlyph:0", "BM_MemcpyFrame720p", 8.0, None),
    ("unchanged frame / drawn sprite frame", "BM_IdleMessagePageFrame", "BM_SpriteEngineTypicalFrame/sharedGlyph:0",
     0.02, None),
    ("500-part frame / glm", "BM_PartsFrame500", "BM_GlmPartsFrame500", 5.0, None),
    ("CInterfacePtr::Get / shared_mutex holder", "BM_InterfacePtrGet", "BM_SharedMutexHolderGet", 0.3, None),
    ("400 text sprites re-laid out / HarfBuzz", "BM_TextSprite400/rebuild:1", "BM_HarfBuzzShape400", 12.0, None),
    ("1 MB part text laid out / HarfBuzz", "BM_PartTextLayout1MB", "BM_HarfBuzzShape1MB", 3.0, None),
    ("star fill / cairo", "BM_RasterShape/shape:0", "BM_CairoShape/shape:0", 5.0, None),
    ("mitred polyline / cairo", "BM_RasterShape/shape:2", "BM_CairoShape/shape:2", 3.0, None),
    ("40 construction steps / cairo", "BM_ConstructionOnWorker/real_time", "BM_CairoConstruction", 2.5, None),
    ("reverb + pitch 60 s / sox", "BM_FilterReverbPitch60s", "BM_SoxReverbPitch60s", 1.5, 0.20),
    ("TextFile / std::getline", "BM_TextFileReadLines1MB", "BM_GetlineReadLines1MB", 1.5, None),
    ("okb load / Lua chunk load", "BM_LoadLargeScript", "BM_LuaLoadChunk", 2.0, None),
    ("GUI frame with input / without", "BM_GUIInputFrame2000/input:1", "BM_GUIInputFrame2000/input:0", 1.5, None),
    ("tool link send 64 B / socketpair", "BM_ToolLinkSend/64/real_time", "BM_SocketpairWriteAnswer/64/real_time", 1.5, None),
    ("tool link send 4 MiB / socketpair", "BM_ToolLinkSend/4194304/real_time",
     "BM_SocketpairWriteAnswer/4194304/real_time", 1.2, None),
    ("FBX text export / snprintf", "BM_FbxExportText", "BM_FbxSnprintfYardstick", 0.75, None),
    # Half of llvmpipe's triangles per second: at most twice its frame time, on 1 and on 4 threads.
    ("100,000 lit triangles 1 thread / llvmpipe", "BM_ThreeDTriangles/1/real_time",
     "BM_ThreeDTrianglesLlvmpipe/1/real_time", 2.0, None),
    ("100,000 lit triangles 4 threads / llvmpipe", "BM_ThreeDTriangles/4/real_time",
     "BM_ThreeDTrianglesLlvmpipe/4/real_time", 2.0, None),
    ("particle view frame / stable sort + vertex write", "BM_ParticleViewFrame", "BM_ParticleFloorSortAndWrite", 2.0,
     None),
    ("parts image packed save / deflate", "BM_PartsImageSavePacked", "BM_PartsImageBareDeflate", 1.5, None),
    ("parts image load / inflate", "BM_PartsImageLoad", "BM_PartsImageBareInflate", 4.0, None),
    ("parts-view numeral frame / the sprite driven directly", "BM_PartsViewNumeral/direct:0",
     "BM_PartsViewNumeral/direct:1", 1.2, None),
    ("flat target curve / plain length", "BM_FlatTargetCurve256", "BM_FlatTargetCurve256_SampledLengthYardstick", 1.0,
     None),
    ("Array.SortAscending 1,000,000 ints / std::stable_sort", "BM_ArraySortAscending/0", "BM_StdStableSortYardstick/0",
     1.5, None),
    ("Array.QuickSortAscending 1,000,000 shuffled ints / std::sort", "QuickSortAscending/0", "StdSortYardstick/0", 2.0,
     None),
    ("Array.QuickSortAscending 1,000,000 ints, killer order / std::sort", "QuickSortAscending/3", "StdSortYardstick/3",
     2.0, None),
    ("Array.QuickSortAscending 1,000,000 shuffled floats / std::sort", "BM_QuickSortFloats/0",
     "BM_StdSortFloatsYardstick/0", 2.0, None),
    # The order of its passes replayed (-0 beside 0, each value twice): beside sorting shuffled
    # floats, as std::sort sorts that order itself in a few milliseconds.
    ("Array.QuickSortAscending 1,000,000 floats, killer order / std::sort of shuffled floats", "BM_QuickSortFloats/3",
     "BM_StdSortFloatsYardstick/0", 8.0, None),
    ("ArrayAlloc 1,000,000 strings / std::string", "BM_ArrayAllocStrings", "BM_StdStringsYardstick", 4.0, None),
    ("String RegexFindAll of names, 1 MB / PCRE2", "BM_RegexFindAll/0", "BM_Pcre2FindAllYardstick/0", 1.5, None),
    ("String RegexFindAll of digit runs, 1 MB / PCRE2", "BM_RegexFindAll/1", "BM_Pcre2FindAllYardstick/1", 1.5, None),
    # 135k matches: each call's subject buffer and the matches' ranges weigh here.
    ("String RegexFindAll of ASCII words, 1 MB / PCRE2", "BM_RegexFindAll/2", "BM_Pcre2FindAllYardstick/2", 1.5, None),
    ("String RegexFindAll of a rare pair, 1 MB / PCRE2", "BM_RegexFindAll/3", "BM_Pcre2FindAllYardstick/3", 1.5, None),
]


def median(xs):
    xs = sorted(xs)
    n = len(xs)
    return xs[n // 2] if n % 2 else (xs[n // 2 - 1] + xs[n // 2]) / 2


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench", nargs="?")
    ap.add_argument("--load")
    ap.add_argument("--core", type=int)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--json")
    ap.add_argument("--min-time", default="0.2")
    ap.add_argument("--only", action="append", help="pairs whose name holds this text (repeatable)")
    args = ap.parse_args()

    pairs = [p for p in PAIRS if not args.only or any(w in p[0] for w in args.only)]
    names = sorted({n for p in pairs for n in (p[1], p[2])})
    base = [n.split("/")[0] for n in names]
    regex = "^(" + "|".join(sorted(set(base))) + ")(/|$)"
    cmd = [args.bench, "--benchmark_filter=" + regex, "--benchmark_repetitions=%d" % args.repetitions,
           "--benchmark_min_time=" + args.min_time, "--benchmark_format=json"]
    if not args.bench and not args.load:
        ap.error("name the benchmark program or --load a saved run")
    if args.core is not None and shutil.which("taskset"):
        cmd = ["taskset", "-c", str(args.core)] + cmd
    died, order = None, []
    if args.load:
        with open(args.load) as f:
            out = f.read()
    else:
        order = listed(cmd)
        proc = subprocess.run(cmd, capture_output=True, text=True)
        out = proc.stdout
        if proc.returncode != 0:
            sys.stderr.write(proc.stderr)
            died = proc.returncode
    if args.json and not args.load:
        with open(args.json, "w") as f:
            f.write(out)
    runs = {}
    reported = []
    for b in benchmarks(out):
        if b.get("run_name") not in reported:
            reported.append(b.get("run_name"))
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        entry = runs.setdefault(b["run_name"], {"cpu_time": [], "real_time": []})
        for clock in entry:
            entry[clock].append(b[clock] * scale)

    failed = 0
    print("%-42s %12s %12s %8s %8s  %s" % ("pair", "ours", "yardstick", "ratio", "target", "spread"))
    for what, ours, yard, target, spread_limit in pairs:
        if ours not in runs or yard not in runs:
            missing = ours if ours not in runs else yard
            print("%-42s skipped (%s %s)" % (what, missing, "not built" if died is None else "not measured"))
            continue
        # CPU time of the benchmark's thread, which a shared machine disturbs less; wall time for
        # both sides where ours runs on a worker thread (its name ends in /real_time).
        clock = "real_time" if ours.endswith("/real_time") else "cpu_time"
        mine, theirs = runs[ours][clock], runs[yard][clock]
        o, y = median(mine), median(theirs)
        ratio = o / y
        spread = (max(mine) - min(mine)) / o
        ok = ratio <= target and (spread_limit is None or spread <= spread_limit)
        failed += not ok
        print("%-42s %12s %12s %8.2f %8.2f  %5.1f %%%s%s" % (
            what, fmt(o), fmt(y), ratio, target, spread * 100,
            "" if spread_limit is None else " (limit %d %%)" % (spread_limit * 100), "" if ok else "  OVER"))
    print("%d of %d pairs over their target" % (failed, len(pairs)))
    if died is None:
        return 0
    running = next((n for n in order if n not in reported), None)
    print("%s %s %s" % (args.bench, ended(died),
                        "while running " + running if running else "after its last benchmark (while exiting)"))
    return 1


def listed(cmd):
    """The benchmarks the run will take, in their order (empty when the program cannot list them)."""
    try:
        proc = subprocess.run(cmd[:-1] + ["--benchmark_list_tests=true"], capture_output=True, text=True)
    except OSError:
        return []
    return proc.stdout.split() if proc.returncode == 0 else []


def benchmarks(out):
    """The benchmark entries of the program's JSON output; of a cut output, the ones it wrote whole."""
    try:
        return json.loads(out)["benchmarks"]
    except (ValueError, KeyError, TypeError):
        pass
    start = out.find('"benchmarks"')
    start = out.find("[", start) + 1 if start >= 0 else 0
    if start == 0:
        return []
    decoder = json.JSONDecoder()
    found = []
    at = start
    while True:
        while at < len(out) and out[at] in " \t\r\n,":
            at += 1
        try:
            entry, at = decoder.raw_decode(out, at)
        except ValueError:
            return found
        found.append(entry)


def ended(status):
    if status < 0:
        try:
            return "died of " + signal.Signals(-status).name
        except ValueError:
            return "died of signal %d" % -status
    return "exited with status %d" % status


def fmt(ns):
    for unit, scale in (("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


if __name__ == "__main__":
    sys.exit(main())
