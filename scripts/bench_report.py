"""Writes docs/performance.md from the outputs of scripts/bench.sh (folder in argv[1])."""
import json
import os
import platform
import subprocess
import sys

out = sys.argv[1]


def kv(line):
    """The name=value pairs of a line."""
    return {k: v for k, v in (p.split("=", 1) for p in line.split() if "=" in p)}


def lines_of(name):
    path = os.path.join(out, name)
    return open(path).read().splitlines() if os.path.exists(path) else []


def ns(b):
    return b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]


with open(os.path.join(out, "frame.json")) as f:
    data = json.load(f)
ctx, frame = data["context"], {b["name"]: b for b in data["benchmarks"]}
draw = {l.split()[0]: l for l in lines_of("draw.txt") if l.split()}
cg = {}
for line in lines_of("callgrind.txt"):
    kind, name, n = line.split()
    cg[(kind, name)] = int(n)
st = {l.split()[0]: kv(l) for l in lines_of("startup.txt") if l.split()}
music = kv(next((l for l in lines_of("music.txt") if l.startswith("music ")), ""))

# A GPU that GL could draw on: without a render node the game asks no GL question.
try:
    render_node = any(n.startswith("renderD") for n in os.listdir("/dev/dri"))
except OSError:
    render_node = False
cpu = subprocess.run(["sh", "-c", "lscpu | sed -n 's/^Model name: *//p'"], capture_output=True, text=True).stdout.strip()
lines = []
w = lines.append
goals = []  # (goal, figure, met)

w("# Performance\n")
w("Written by `bash scripts/bench.sh` (Release build in `build-release/`); `--short` runs every benchmark once for CI and asserts nothing. "
  "Every comparison of two programs or two states is taken in interleaved pairs (A, B, A, B, …) and reported as the median of the "
  "per-pair ratios B / A, with the smallest and largest ratio.\n")
renderer = draw.get("renderer", "renderer ?").split()[1]
w(f"Machine: {cpu or platform.processor()}, {ctx.get('num_cpus')} CPUs, load average {ctx.get('load_avg')}, {platform.system()} {platform.release()}. "
  "Every figure is the default configuration a player gets: no SDL variables in the environment, so the game chooses its renderer "
  f"itself (here under Xvfb, whose GL is Mesa's llvmpipe, it chose SDL's `{renderer}` renderer, presenting through X shared memory), with "
  "`SDL_AUDIODRIVER=dummy` standing in for a sound card; windows are 540 x 960 for a 1080 x 1920 game.\n")

w("## Logic and physics per frame (headless, 60 frames a second)\n")
empty = (ns(frame["EmptyFrame"]) + ns(frame["EmptyFrame/again"])) / 2
w("| Scene | time per frame | × empty frame | mallocs per frame |")
w("|---|---|---|---|")
w(f"| empty engine | {empty:.0f} ns | 1 | {frame['EmptyFrame']['allocs_per_frame']:.4f} |")
for k, b in frame.items():
    if k.startswith("Frame/"):
        w(f"| {k[6:]} | {ns(b):.0f} ns | {ns(b) / empty:.1f} | {b['allocs_per_frame']:.4f} |")
w("")
frame_lines = lines_of("frame.txt")
credits = next((l.split(":", 1)[1].strip() for l in frame_lines if l.startswith("credits pass:")), None)
w("ScoreMode is busy: both hoops drifting, the arrow flying (put back every 12 frames, short of the hoops), the gain text rising; "
  "ScoreModePaused is that state under the pause once the darkener has faded in; "
  "the tutorial is in its colour lesson; the menus are idle after their entrance. The credits scroll and are put back where they began "
  "every 300 frames: a full pass ends in loading the scene again, which is a scene load, not a steady-state frame"
  + (f" (a full pass: {credits})" if credits else "") + ". "
  "Mallocs are counted by an allocator interposed for the whole program (malloc, calloc, realloc and the aligned ones, from any library).\n")

logic = {n: v for (k, n), v in cg.items() if k == "logic"}
if logic:
    w("### Instructions per frame (callgrind: runs of 1,200 and 200 frames, difference / 1,000)\n")
    w("| Scene | instructions per frame |")
    w("|---|---|")
    for s, n in logic.items():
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

w("## Drawing a busy ScoreMode frame in a window\n")
if "draw" in draw:
    d = kv(draw["draw"])
    content = kv(draw.get("content", ""))
    looks = kv(draw.get("floor", ""))
    w("The native floor (`draw_bench`) is a bare SDL2 program in its own 540 x 960 window on SDL's software renderer with X shared memory. "
      f"It draws the game's own pictures, frame by frame: the first {looks.get('frames', '?')} frames of the busy state, recorded from the same game "
      "run headless with the same seed and steps (the bench stops if the headless game's picture differs from the one its window shows), so each "
      "pair's floor frames show what that pair's game frames show, hoops, arrow and texts where the game has them "
      f"(a frame: {content.get('sprites')} sprites, {content.get('rects')} rectangles, {content.get('texts')} texts). "
      f"It draws them the cheapest way SDL allows: each of their {looks.get('looks', '?')} looks (a sprite at one drawn size and tint, a text) "
      "made once as a texture at its drawn pixel size with its tint in it, opaque ones copied without blending, plain ones as filled rectangles, "
      "a text's fading as alpha modulation, no clear under an opaque backdrop, then presents. "
      "The pictures hold one text that changes, the run clock, ten times a second; the floor's clock changes with them, the cheapest way it can: "
      "its digits and colon are rendered once by the font library, and at each change they are blitted onto a kept surface that updates the clock's "
      "texture, so it allocates nothing and still copies one texture per frame (a floor whose clock stood still would draw other pictures, "
      "and one that rendered the clock through the font library at each change would allocate). "
      "The game's frame is a whole frame: its logic and physics, its drawing and the present. Each pair is 60 floor frames, then the same 60 frames "
      "of the game; times are the drawing thread's CPU time.\n")
    w("| | floor | game | game / floor |")
    w("|---|---|---|---|")
    r = float(d["ratio"])
    w(f"| CPU time per frame | {float(d['a_ms']):.3f} ms | {float(d['b_ms']):.3f} ms | {r:.2f} ({float(d['ratio_min']):.2f}–{float(d['ratio_max']):.2f}) |")
    goals.append(("windowed busy ScoreMode frame ≤ 1.2 × the native floor, CPU time", f"{r:.2f}", r <= 1.2))
    fi, gi = cg.get(("draw", "floor")), cg.get(("draw", "play"))
    if fi and gi:
        w(f"| instructions per frame (callgrind, runs of 120 and 20 frames, difference / 100) | {fi:,} | {gi:,} | {gi / fi:.2f} |")
        goals.append(("windowed busy ScoreMode frame ≤ 1.2 × the native floor, instructions", f"{gi / fi:.2f}", gi / fi <= 1.2))
    fa, ga = float(d["a_allocs"]), float(d["b_allocs"])
    w(f"| mallocs per frame | {fa:.2f} | {ga:.2f} | |")
    goals.append(("no more mallocs per steady-state drawn frame than the floor", f"game {ga:.2f}, floor {fa:.2f}", ga <= fa))
    if "physical" in draw:
        ph = kv(draw["physical"])
        pr = float(ph["ratio"])
        w("")
        w("Beside it, the physical floor (`draw_bench`'s own bare SDL window of the same size on the same renderer): one clear of the whole "
          "window and one full-window copy, the present that hands the window's picture to the X server, which any frame of a window pays; "
          "pairs of 60 of its frames and 60 of the game's.\n")
        w("| | physical floor | game | game / physical floor |")
        w("|---|---|---|---|")
        w(f"| CPU time per frame | {float(ph['a_ms']):.3f} ms | {float(ph['b_ms']):.3f} ms | {pr:.2f} ({float(ph['ratio_min']):.2f}–{float(ph['ratio_max']):.2f}) |")
        pi_, gi_ = cg.get(("draw", "physical")), cg.get(("draw", "play"))
        if pi_ and gi_:
            w(f"| instructions per frame | {pi_:,} | {gi_:,} | {gi_ / pi_:.2f} |")
        goals.append(("windowed busy ScoreMode frame ≤ 1.5 × the physical floor (a clear and a full-window copy), CPU time", f"{pr:.2f}", pr <= 1.5))
        parts = kv("x " + draw.get("partial_frames", "").replace("partial_frames ", "n="))
        w("")
        w("Why the game's frame costs less than the floor's: the window keeps its last picture, and a frame draws again only the places where "
          "it differs from the last one (each changed draw where it was and where it is, every draw over such a place drawn again inside it, "
          "a turned or stretched one whole), then presents the whole window"
          + (f" ({parts['n']} of the bench's frames were drawn so)" if "n" in parts else "") +
          "; the floor clears the whole window every frame. The bench checks that the window so drawn is, pixel for pixel, the same state drawn whole.\n")
    tr = kv("x " + draw.get("text_renders_per_frame", "").replace("text_renders_per_frame ", "t="))
    w("")
    if "t" in tr:
        w(f"Texts rendered again per frame: {float(tr['t']):.3f} (the run clock, ten times a second). The game draws a text again "
          "from glyphs it keeps per font size at the window's pixel size (each rendered once by the font library), so a new clock costs copies of "
          "kept glyphs onto the clock's block and an update of its texture, and no allocation.\n")
    if fi and gi and r < 1 <= gi / fi:
        w("In this run the CPU-time ratio is well below the instruction ratio: the game spent less CPU time per frame than the floor although "
          "it ran more instructions. That is not explained here; the instruction counts (callgrind, the same every run) are the steadier figure.\n")
if "pause" in draw:
    p = kv(draw["pause"])
    r = float(p["ratio"])
    w("### The paused frame against the play frame\n")
    w("The same game in two windows, one playing the busy state, one paused over it (the darkener faded in, the pause panel out); pairs of 60 frames each.\n")
    w("| | play | paused | paused / play |")
    w("|---|---|---|---|")
    w(f"| CPU time per frame | {float(p['a_ms']):.3f} ms | {float(p['b_ms']):.3f} ms | {r:.2f} ({float(p['ratio_min']):.2f}–{float(p['ratio_max']):.2f}) |")
    pi, gi = cg.get(("draw", "paused")), cg.get(("draw", "play"))
    if pi and gi:
        w(f"| instructions per frame | {gi:,} | {pi:,} | {pi / gi:.2f} |")
    w(f"| mallocs per frame | {float(p['a_allocs']):.2f} | {float(p['b_allocs']):.2f} | |")
    w("")
    w("Why the paused frame is so cheap: once the darkener has faded in and the panel has slid out, its picture no longer changes, and a frame identical to the last one is neither drawn again nor presented (window events force a redraw). The figure is therefore the game's own work of a paused frame, not the cost of drawing one. While the darkener fades or the panel slides, a paused frame is drawn in full, like a play frame, with the darkener over it; those frames are measured next.\n")
    goals.append(("paused frame ≤ 1.1 × a play frame, CPU time", f"{r:.2f}", r <= 1.1))
    if pi and gi:
        goals.append(("paused frame ≤ 1.1 × a play frame, instructions", f"{pi / gi:.2f}", pi / gi <= 1.1))
if "fade" in draw:
    f = kv(draw["fade"])
    r = float(f["ratio"])
    w("### The paused frame while the darkener fades in\n")
    w(f"The ten frames after a pause, in a third window of the same busy run, against ten play frames; {f['pairs']} pairs, the pause lifted "
      "and the darkener let fade out, untimed, between them.\n")
    w("| | play | fading in | fading / play |")
    w("|---|---|---|---|")
    w(f"| CPU time per frame | {float(f['a_ms']):.3f} ms | {float(f['b_ms']):.3f} ms | {r:.2f} ({float(f['ratio_min']):.2f}–{float(f['ratio_max']):.2f}) |")
    w("")
    w("What a fading frame does: the picture under the darkener is kept, pixel for pixel as SDL draws it. The first fading frame takes it from "
      "the window, which still shows the last play frame, drawing again only the places where the picture under the darkener differs from "
      "that frame (the pause's own button); a later frame whose picture under the darkener changed draws again only where it changed and "
      "takes those places into the kept picture; each frame then writes the kept picture darkened in one pass (SDL's own arithmetic, eight "
      "pixels at a time with AVX2, checked against SDL's fill once per format and colour) and draws only the panel over it. A fading frame "
      "still changes every pixel of the window, where a play frame draws again only the places that moved (above), so the ratio is that of "
      "one full-window pass against a few small places.\n")
    if "fade-physical" in draw:
        fp = kv(draw["fade-physical"])
        w("Every pixel of the window changes in a fading frame, so beside it is the least a frame that changes every pixel costs, the physical "
          f"floor's clear of the whole window and its present (above), in {fp['pairs']} pairs of ten of its frames and the ten fading frames:\n")
        w("| | physical floor | fading in | fading / physical floor |")
        w("|---|---|---|---|")
        w(f"| CPU time per frame | {float(fp['a_ms']):.3f} ms | {float(fp['b_ms']):.3f} ms | {float(fp['ratio']):.2f} "
          f"({float(fp['ratio_min']):.2f}–{float(fp['ratio_max']):.2f}) |")
        w("")
    w("The darkening pass alone writes every pixel of the window, about what writing them with no reads at all costs, and with the present "
      "that a play frame pays too it comes near a play frame's whole cost, so 1.1 is out of this renderer's reach. Across whole runs the "
      "fading figure is of two kinds, about 1.3 or three to four times a play frame, by where the scheduler places the game beside the X "
      "server: with the two pinned to cores of their own (`taskset`) the runs give the lower, with the same work and allocations.\n")
    goals.append(("a paused frame while the darkener fades in ≤ 1.1 × a play frame, CPU time", f"{r:.2f}", r <= 1.1))
if "draw" not in draw:
    w("Skipped: no display.\n")

replay = kv(next((l for l in lines_of("replay.txt") if l.startswith("replay ")), ""))
auto = []
for l in lines_of("replay.txt"):
    if l.startswith("autoplay "):
        a = kv(l)
        auto.append(int(a["runs"]) / sum(float(x) for x in a["cpu_s"].split("+")))
if replay:
    w("## Verification and the autoplayer\n")
    w("`replay_bench` plays each of four kept runs again (the autoplayer's best runs of seeds 1 to 4, headless) the way the services server "
      "checks a reported score (`replayRun`: the recording read, a fresh engine with an in-memory store, every frame played to the result "
      "screen), 50 rounds on one thread; its CPU time. Beside it the autoplayer itself, `tolvane --headless --autoplay 100`, its settings and "
      "local cloud on disk as a player's are, the process's CPU time from start to exit (the median of 5). The floor: the same check of "
      "each run's header alone, without its frames, played in turn with the whole runs.\n")
    w("| | figure |")
    w("|---|---|")
    w(f"| runs verified per second of one core | {float(replay['runs_per_core_second']):.0f} |")
    w(f"| CPU per verified run | {float(replay['ms_per_run']):.3f} ms |")
    if "floor_ms_per_run" in replay:
        w(f"| the floor: CPU per run before its first frame (its header alone: read, checked, an engine set to its start) | "
          f"{float(replay['floor_ms_per_run']):.3f} ms |")
    w(f"| CPU per verified minute of play | {float(replay['ms_per_minute_of_play']):.2f} ms |")
    if auto:
        auto.sort()
        w(f"| autoplayer runs per second of CPU (whole process, 100 runs) | {auto[len(auto) // 2]:.0f} |")
    w("")
    pairs = lines_of("pairs.txt")
    if pairs:
        sides = {}
        for l in pairs[1:]:
            a = kv(l)
            kind, side = l.split(" ", 1)[0].split("-")
            cost = float(a["ms_per_run"]) if kind == "replay" else sum(float(x) for x in a["cpu_s"].split("+"))
            sides.setdefault((kind, side), []).append(cost)
        old = pairs[0].split(" ", 1)[1]
        w(f"Against the build of commit {old}, in {len(sides[('replay', 'old')])} interleaved pairs (each side first in turn; "
          "`OLD_BUILD=DIR bash scripts/bench.sh`, DIR its Release build with the benchmarks), the same runs verified, 20 rounds, "
          "and the same autoplayer's 100 runs; this build's runs a second over the older's, the median of the pairs' ratios:\n")
        w("| | older build | this build | this / older (lowest to highest) |")
        w("|---|---|---|---|")
        for kind, label, unit in (("replay", "CPU per verified run", "ms"), ("autoplay", "autoplayer, CPU for 100 runs", "s")):
            o, n = sides[(kind, "old")], sides[(kind, "new")]
            ratios = sorted(x / y for x, y in zip(o, n))
            mid = ratios[len(ratios) // 2]
            w(f"| {label} (median) | {sorted(o)[len(o) // 2]:.3f} {unit} | {sorted(n)[len(n) // 2]:.3f} {unit} | "
              f"{mid:.2f} ({ratios[0]:.2f} to {ratios[-1]:.2f}) |")
            # The server's own figure against an older build is scripts/server-pair-bench.sh's.
            if kind == "autoplay":
                goals.append((f"the autoplayer's runs a second ≥ 2 × the build of {old}'s, interleaved pairs", f"{mid:.2f}",
                              mid >= 2.0))
        w("")
    w("The services process verifying reported runs under load is measured by `scripts/server-bench.sh`, and against an older "
      "build in one run of interleaved pairs by `scripts/server-pair-bench.sh OLD_BUILD_DIR`; their figures are in docs/services.md.\n")

frame_logs = {}
for sound in ("dummy", "none"):
    rows = []
    for l in lines_of(f"frames-{sound}.txt"):
        if l.startswith("#") or not l.strip():
            continue
        p = l.split()
        rows.append((float(p[1]), float(p[2]), float(p[3]), p[4], p[5:], int(p[0])))
    if rows:
        frame_logs[sound] = rows
if frame_logs:
    w("## Every frame's time in a 30 s windowed game\n")
    w("`tolvane --autoplay 1000 --frames 1800 --frame-log FILE`: the autoplayer plays from the intro in a 540 x 960 window in real time, "
      "60 frames a second (the tutorial, the menus, scored runs and their result screens, with their scene loads, first sounds and writes), "
      "and the game logs each frame's own time, from after the wait that paces the loop to the end of its present, split into logic and "
      "drawing (the present included), with what else the frame did (a scene load, a write of the settings, how many pictures it made: sprites painted, their copies at a drawn size, texts rendered). Once with SDL's dummy sound card, once with none "
      "(`SDL_AUDIODRIVER` naming a driver that is not there, so the first sound finds no card).\n")
    w("| sound | frames | p50 | p99 | max | the worst frame: its scene, logic / drawing, what else it did |")
    w("|---|---|---|---|---|---|")
    for sound, rows in frame_logs.items():
        times = sorted(r[0] for r in rows)
        pct = lambda q: times[min(len(times) - 1, int(q * len(times)))]
        worst = max(rows, key=lambda r: r[0])
        what = ", ".join(x.replace("pictures-made=", "pictures made: ") for x in worst[4]) or "nothing else"
        side = "logic" if worst[1] > worst[2] else "drawing"
        w(f"| {'a card (dummy)' if sound == 'dummy' else 'no card'} | {len(rows)} | {pct(0.5):.2f} ms | {pct(0.99):.2f} ms | {worst[0]:.2f} ms | "
          f"frame {worst[5]}, {worst[3]}: {worst[1]:.2f} ms logic, {worst[2]:.2f} ms drawing (mostly {side}); {what} |")
        goals.append((f"no frame over 16.7 ms in a 30 s windowed game, {'a sound card' if sound == 'dummy' else 'no sound card'}",
                      f"worst {worst[0]:.2f} ms", worst[0] <= 16.7))
    w("")

w("## The music's start\n")
if music:
    w("`music_bench` loads ScoreMode headless with a sound card (SDL's dummy driver, opened at the first sound as the desktop does) and times every frame "
      "until the 15 s loop, made a note at a time within 3 ms a frame from its first play, has reached the card.\n")
    opened = "the card opened on that frame too" if music.get("open_frame") == music.get("frames_to_heard") else f"the card opened on frame {music.get('open_frame')}"
    w("| frames until the loop is heard | worst frame | the frame it starts on the card | mean frame |")
    w("|---|---|---|---|")
    w(f"| {music['frames_to_heard']} (the entrance, then the making) | {float(music['worst_frame_ms']):.2f} ms | {float(music['start_frame_ms']):.2f} ms ({opened}) | {float(music['mean_frame_ms']):.2f} ms |")
    w("")
    worst = float(music["worst_frame_ms"])
    goals.append(("no frame over budget (16.7 ms) where the music is made and starts", f"worst {worst:.2f} ms", worst <= 16.7))

w("## Start-up and peak memory\n")
w("Floors and game in interleaved pairs, 31 pairs each (9 for the first start after a boot); peak resident memory and the CPU time used to exit "
  "from `wait4`, the median of the runs. On a shared machine a start's time to its first frame also holds its waits for a CPU and for the X "
  "server, so the ratio of the CPU times of each pair (median, last column) is given beside it as the steadier measure of the work done.\n")
w("- **Window**: timed from fork to the first presented frame, the line \"first frame shown\" that each program prints right after it "
  "(the game with `--verbose`, after the renderer's first present). The floor (`floor --picture --settings`) draws the game's own first frame, the same pixels, the cheapest way: it reads the stored settings "
  "(see below), opens a 540 x 960 window, reads the picture that the game's window shows at its first frame (taken beforehand from the game "
  "headless, `--window 540x960 --screenshot`, with the same store, and unpacked into raw pixels) straight into one texture, copies it without "
  "blending and presents it on SDL's software renderer with X shared memory, and quits. "
  "The game is `tolvane --scene ScoreMode --frames 1`: its renderer choice, the store, the scene and its first frame. A start reads the choice's "
  "GL answer from the store, as every start after the first since boot does; the first start after a boot asks the GL driver (a GL context "
  "on a hidden window, which loads llvmpipe) in a short-lived process of its own, measured apart with `--renderer auto`, which always asks "
  "where a GPU could answer; the game's figures from `wait4` hold that process's too, its CPU time added and the larger of the two peaks."
  + ("" if render_node else " This machine has no GPU render node (`/dev/dri` holds none), so the game asks no GL question at all, "
     "`--renderer auto` included, and the row `window-probe` is the same start as `window` taken again."))
w("- **Headless**: timed from fork to exit. The game's headless first frame draws nothing (it draws only for a screenshot), and it never starts SDL there, so the floor "
  "(`floor --headless --settings`) reads the stored settings and quits, calling only `SDL_Quit` as the game does at its end (starting SDL would be "
  "work the game does not do: with a display named, it asks D-Bus to launch a session bus); the game is `tolvane --headless --scene ScoreMode --frames 1`: "
  "the store (its file checked, then read), the scene and one frame; the local cloud's file is opened at the first services request, which this frame does not make.")
w("- **The settings**: a first frame shows what the player stored (ScoreMode's best, the background, whether music plays), so every program that draws it "
  "reads the settings file first, and both floors do: one SQLite connection to the game's `settings.db`, every row of its settings table, and no check of the file. "
  "The connection is opened for writing, as the game's is: a read-only one leaves a WAL file's two journal files behind at its close, a writing one removes them, "
  "so the floor leaves the folder as it found it. "
  "The game also checks the file for damage (SQLite's quick check and the shape of its table) before it reads or writes, and readies it for writing; that is the game's own cost. "
  "The row `headless-bare` is the same game against the floor that only loads the libraries and reads nothing. "
  "The rows are taken one after another, so their times move with the machine's load; compare each row's own ratio.")
if "libraries" in st:
    libs = st["libraries"]
    w(f"- **Libraries** loaded at start (`ldd`, SDL's drivers aside): the floor {libs['floor']} (SDL2 and SDL2_ttf with theirs, and SQLite, for both floors; neither calls the font library, "
      "which the game loads at start), "
      f"the game {libs['game']}.")
w("")
w("| | floor | game | game / floor | floor peak | game peak | game / floor | CPU time floor, game | game / floor |")
w("|---|---|---|---|---|---|---|---|---|")
for mode in ("window", "window-probe", "headless", "headless-bare"):
    s = st.get(mode)
    if not s:
        w(f"| {mode} | skipped | | | | | | | |")
        continue
    r, m = float(s["ratio"]), float(s["mem_ratio"])
    w(f"| {mode} | {float(s['a_ms']):.0f} ms | {float(s['b_ms']):.0f} ms | {r:.2f} ({float(s['ratio_min']):.2f}–{float(s['ratio_max']):.2f}) | "
      f"{int(s['a_kb']) / 1024:.1f} MiB | {int(s['b_kb']) / 1024:.1f} MiB | {m:.2f} | "
      f"{float(s['a_cpu_ms']):.0f} ms, {float(s['b_cpu_ms']):.0f} ms | {float(s['cpu_ratio']):.2f} |")
    if mode in ("window-probe", "headless-bare"):
        continue
    if mode == "window":
        goals.append(("windowed start-up to the first present ≤ 1.3 × the floor", f"{r:.2f}", r <= 1.3))
        goals.append(("peak memory ≤ 1.5 × the floor, window", f"{m:.2f}", m <= 1.5))
    else:
        goals.append(("headless first frame ≤ 1.2 × a minimal offscreen floor", f"{r:.2f}", r <= 1.2))
        goals.append(("peak memory ≤ 1.5 × the floor, headless", f"{m:.2f}", m <= 1.5))
w("")
if "headless-bare" in st:
    r = float(st["headless-bare"]["ratio"])
    w(f"Against the floor that reads nothing (`headless-bare`), the game's headless first frame is {r:.2f} in this run, "
      f"{'within' if r <= 1.2 else 'above'} the goal's 1.2; the goal's figure is the one against the floor that reads the settings.\n")
if "godot3" in st and "window" in st:
    g = st["godot3"]
    ratio = float(st["window"]["b_ms"]) / float(g["a_ms"])
    w(f"Godot 3 peer: the Debian `godot3` package, a project of one sprite and one label in a 540 x 960 window, its GLES3 renderer on Mesa's llvmpipe "
      f"and its dummy audio driver, after one editor pass that imports the picture: {float(g['a_ms']):.0f} ms and {int(g['a_kb']) / 1024:.1f} MiB (median of 7). "
      "It prints no line at its first frame, so it is timed to its exit with `--quit`, which comes after that frame: the ratio below is the game's "
      "median to its first present over Godot's median to exit, not paired, and flatters the game by Godot's shut-down.\n")
    goals.append(("windowed start-up ≤ 0.1 × Godot 3's first scene frame (to its exit)", f"{ratio:.2f}", ratio <= 0.1))
else:
    w("Godot 3 peer: skipped, `godot3` is not installed here (or there is no display).\n")

w("## Goals\n")
w("| Goal | figure | met |")
w("|---|---|---|")
if "ScoreMode" in logic:
    n = logic["ScoreMode"]
    goals.insert(0, ("ScoreMode logic + physics ≤ 12,000 instructions per frame", f"{n:,}", n <= 12000))
worst = max(b["allocs_per_frame"] for k, b in frame.items() if k.startswith("Frame/"))
goals.append(("no malloc in a headless steady-state frame, every scene", f"worst {worst:.4f} per frame", worst < 0.001))
goals.append(("a tap shoots on the frame it is read", "checked by `frame_bench` at start (it fails otherwise)",
              bool(frame_lines) and "yes" in frame_lines[0]))
for goal, fig, met in goals:
    w(f"| {goal} | {fig} | {'yes' if met else '**no**'} |")
w("")
w("How the game reaches its first frame: the program loads no library beyond SDL2, SDL2_ttf (with FreeType, HarfBuzz and libpng under it), "
  "SQLite and the C and C++ runtimes: SDL_mixer, with its codecs' libraries, is loaded at the first sound, screenshots are written by libpng, and the "
  "HTTP services client, with its TLS and compression libraries, is a module loaded only when `--services` names a server. "
  "The renderer is chosen first (on this machine SDL's software renderer, as GL could only run on llvmpipe; where a GPU render node exists "
  "the GL driver is asked at the first start after a boot and its answer remembered, and with none nothing is asked); each sprite is painted the first time it is drawn on screen (one wholly off it, as both hoops, the arrow and the pause panel's icons are at "
  "ScoreMode's first frame, waits until it comes into view); each sound is synthesised the first time it plays, the 15 s music loop a note at a "
  "time over the frames after it starts (see above), so none of it comes before the first frame; the sound card is opened at the first sound; the regular font face is read at start (so a "
  "missing font is said at once), the bold one at the first bold text; the settings file is opened once, its check and the readying for writes on one "
  "connection, and written only when a setting changes (nothing at a start that changes none); the local cloud's file is opened at the first services "
  "request (the main menu's), and a start with none never opens it.\n")
unmet = [g for g, _, met in goals if not met]
if unmet:
    w("Not met in this run: " + "; ".join(unmet) + ".")
else:
    w("Every goal is met in this run.")
print("\n".join(lines))
