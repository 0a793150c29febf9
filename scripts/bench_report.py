"""Writes docs/performance.md from the outputs of scripts/bench.sh (folder in argv[1])."""
import json
import os
import platform
import subprocess
import sys

out = sys.argv[1]

# What the start-up figures rest on, whatever the run.
STARTUP_NOTE = """How the game reaches its first frame: each sprite is painted the first time it is drawn (a ScoreMode frame paints its 13), each sound is synthesised the first time it plays (its length is known at once, because game rules wait for sounds to end), and the sound card is opened at the first sound. A first frame with no sound in it therefore never synthesises the 15 s music loop nor opens and closes the sound device (with SDL's dummy driver that close alone waits up to 46 ms for the mixing thread). The first sound after launch pays for opening the device and for its own synthesis then: from 0.1 ms (the click) to 11 ms (the new-best fanfare) for an effect and about 100 ms for the music loop, once."""


def bench(name):
    with open(os.path.join(out, name + ".json")) as f:
        data = json.load(f)
    return data["context"], {b["name"]: b for b in data["benchmarks"]}


def ns(b):
    return b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]


ctx, frame = bench("frame")
_, draw = bench("draw")
cpu = subprocess.run(["sh", "-c", "lscpu | sed -n 's/^Model name: *//p'"], capture_output=True, text=True).stdout.strip()
lines = []
w = lines.append
w("# Performance\n")
w("Written by `bash scripts/bench.sh` (Release build in `build-release/`); `--short` runs every benchmark once for CI and asserts nothing. "
  "Every comparison is a ratio taken within one run, A then B then A, against the mean of the two A figures.\n")
w(f"Machine: {cpu or platform.processor()}, {ctx.get('num_cpus')} CPUs, load average {ctx.get('load_avg')}, {platform.system()} {platform.release()}. "
  "Every figure is the default configuration a player gets: no SDL variables in the environment, so the game chooses its renderer "
  "itself (under Xvfb, whose GL is Mesa's llvmpipe, SDL's software renderer presenting through X shared memory), with "
  "`SDL_AUDIODRIVER=dummy` standing in for a sound card; windows are 540 x 960.\n")

empty = (ns(frame["EmptyFrame"]) + ns(frame["EmptyFrame/again"])) / 2
w("## Logic and physics per frame (headless, 60 frames a second)\n")
w("| Scene | time per frame | × empty frame | heap allocations per frame |")
w("|---|---|---|---|")
w(f"| empty engine | {empty:.0f} ns | 1 | {frame['EmptyFrame']['allocs_per_frame']:.4f} |")
for k, b in frame.items():
    if k.startswith("Frame/"):
        w(f"| {k[6:]} | {ns(b):.0f} ns | {ns(b) / empty:.1f} | {b['allocs_per_frame']:.4f} |")
w("")
frame_lines = open(os.path.join(out, "frame.txt")).read().split("\n")
credits = next((l.split(":", 1)[1].strip() for l in frame_lines if l.startswith("credits pass:")), None)
w("ScoreMode is busy: both hoops drifting, the arrow flying (put back every 12 frames, short of the hoops), the gain text rising; "
  "the tutorial is in its colour lesson; the menus are idle after their entrance. The credits scroll and are put back where they began "
  "every 300 frames: a full pass ends in loading the scene again, which is a scene load, not a steady-state frame"
  + (f" (a full pass: {credits})" if credits else "") + ".\n")

cg = {}
if os.path.getsize(os.path.join(out, "callgrind.txt")):
    for line in open(os.path.join(out, "callgrind.txt")):
        s, n = line.split()
        cg[s] = int(n)
    w("### Instructions per frame (callgrind: runs of 1,200 and 200 frames, difference / 1,000)\n")
    w("| Scene | instructions per frame |")
    w("|---|---|")
    for s, n in cg.items():
        w(f"| {s} | {n:,} |")
    w("")

w("## Physics step against the number of moving colliders\n")
w("| Colliders | time per step | per collider | narrow-phase tests per collider |")
w("|---|---|---|---|")
for k, b in frame.items():
    if k.startswith("PhysicsStep/"):
        n = int(k.split("/")[1])
        w(f"| {n} | {ns(b) / 1000:.1f} µs | {ns(b) / n:.0f} ns | {b['pair_tests_per_collider']:.2f} |")
w("")

w("## Drawing a busy ScoreMode frame (software renderer)\n")
w("The game's frame includes its logic; the floor draws the same recorded sprites and texts, made once, with bare SDL calls and presents the same way.\n")
w("| Target | floor | game | game / floor | texts rendered per frame |")
w("|---|---|---|---|---|")
ratios = {}
for target in ("offscreen", "window"):
    g = draw.get(f"Draw/ScoreMode/{target}")
    if not g:
        w(f"| {target} | skipped: no display | | | |")
        continue
    fl = (ns(draw[f"Draw/Floor/{target}"]) + ns(draw[f"Draw/Floor/{target}/again"])) / 2
    ratios[target] = ns(g) / fl
    w(f"| {target} | {fl / 1e6:.2f} ms | {ns(g) / 1e6:.2f} ms | {ratios[target]:.2f} | {g['text_renders_per_frame']:.3f} |")
g = draw["Draw/ScoreMode/offscreen"]
w(f"\nFrame content: {g['sprites']:.0f} sprites, {g['rects']:.0f} rectangles, {g['texts']:.0f} texts. "
  "Texts are rendered again only when their content changes (the run clock, ten times a second).\n")

st = {}
for line in open(os.path.join(out, "startup.txt")):
    parts = line.split()
    if len(parts) < 2:
        st[parts[0]] = None
        continue
    vals = dict(p.split("=") for p in parts[1:])
    st.setdefault(parts[0], []).append((float(vals["startup_ms"]), int(vals["peak_rss_kb"])))
w("## Start-up to the first frame and peak memory\n")
w("Time from exec to exit of a program that shows one frame and quits (`tolvane --scene ScoreMode --frames 1`; the floor program; "
  "Godot 3 with `--quit`), median of 7 runs per round, two rounds; peak resident memory from `wait4`. Headless, the game runs one frame without drawing (it draws only for a screenshot); the floor flushes one offscreen frame.\n")
w("| Program | start-up | peak memory |")
w("|---|---|---|")
summary = {}
for k, v in st.items():
    if v is None:
        continue
    t = sum(x[0] for x in v) / len(v)
    m = max(x[1] for x in v)
    summary[k] = (t, m)
    w(f"| {k} | {t:.0f} ms | {m / 1024:.1f} MiB |")
if "godot3-skipped" in st:
    w("\nGodot 3 peer: skipped, `godot3` is not installed here (or there is no display).")
elif "godot3-window" in summary:
    w("\nGodot 3 peer: the Debian `godot3` package, a project of one sprite and one label in a 540 x 960 window, its GLES3 renderer on "
      "Mesa's llvmpipe (software) and its dummy audio driver, 7 runs after one editor pass that imports the picture.")
elif "godot3-window" in st:
    w("\nGodot 3 peer: `godot3` is installed but its run failed, so there are no figures.")
w("")

w("## Goals\n")
w("| Goal | figure | met |")
w("|---|---|---|")
if "ScoreMode" in cg:
    w(f"| ScoreMode logic + physics ≤ 12,000 instructions per frame | {cg['ScoreMode']:,} | {'yes' if cg['ScoreMode'] <= 12000 else 'no'} |")
for t, r in ratios.items():
    w(f"| ScoreMode draw ≤ 1.2 × floor, {t} | {r:.2f} | {'yes' if r <= 1.2 else 'no'} |")
worst = max(b["allocs_per_frame"] for k, b in frame.items() if k.startswith("Frame/"))
w(f"| no heap allocation in a steady-state frame, every scene | worst {worst:.4f} per frame | {'yes' if worst < 0.001 else 'no'} |")
for mode in ("window", "headless"):
    if f"game-{mode}" in summary and f"floor-{mode}" in summary:
        gt, gm = summary[f"game-{mode}"]
        ft, fm = summary[f"floor-{mode}"]
        w(f"| start-up ≤ 1.3 × floor, {mode} | {gt / ft:.2f} | {'yes' if gt / ft <= 1.3 else 'no'} |")
        w(f"| peak memory ≤ 1.5 × floor, {mode} | {gm / fm:.2f} | {'yes' if gm / fm <= 1.5 else 'no'} |")
if "godot3-window" in summary and "game-window" in summary:
    gt, gm = summary["game-window"]
    pt, pm = summary["godot3-window"]
    w(f"| start-up < 0.1 × Godot 3 | {gt / pt:.2f} | {'yes' if gt / pt < 0.1 else 'no'} |")
    w(f"| peak memory < 0.1 × Godot 3 | {gm / pm:.2f} | {'yes' if gm / pm < 0.1 else 'no'} |")
w("| a tap shoots on the frame it is read | checked by `frame_bench` at start (it fails otherwise) | "
  f"{'yes' if 'yes' in frame_lines[0] else 'no'} |")
w("")
w(STARTUP_NOTE + "\n")
unmet = [r for r in lines if r.startswith("| ") and r.endswith("| no |")]
if unmet:
    w("Not met in this run: " + "; ".join(r.split(" | ")[0][2:] for r in unmet) + ".")
else:
    w("Every goal is met in this run.")
print("\n".join(lines))
