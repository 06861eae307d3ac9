#!/usr/bin/env bash
# Builds the benchmarks in Release in a folder of their own (build-bench) and prints one table: every tracked
# operation, ours beside its peer from the same run, the ratio and its goal. Times are CPU time per iteration, the
# median of repeated runs pinned to one core; within every program the repetitions of all its benchmarks are
# interleaved at random, so that a change of load during the run touches both sides of a row alike.
#   bench/run-all.sh [core] [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
core=${1:-2}
reps=${2:-6}
build=build-bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELL_BENCH=ON -DVELL_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${JOBS:-3}" --target bench_blit bench_transform bench_xml bench_imagefiles bench_app \
    bench_demogame bench_scene >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
common=(--benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true --benchmark_out_format=json)
run() { # name, then flags
    local name=$1
    shift
    taskset -c "$core" "$build/bench/$name" "${common[@]}" --benchmark_out="$out/$name.json" "$@" >"$out/$name.log" 2>&1 ||
        { echo "$name failed:"; tail -5 "$out/$name.log"; }
}
run bench_blit --benchmark_min_time=0.2 \
    --benchmark_filter='fullscreen (normal|additive)( faded)? translucent|sprites|2048'
run bench_transform --benchmark_min_time=0.2 \
    --benchmark_filter='RotateScale_(BltMatrix|Bilinear)|Triangles.*/1'
run bench_xml --benchmark_min_time=0.5
run bench_imagefiles --benchmark_filter='Png|Jpeg'
# The game's frames on the display path have no outside peer: they stand against their budgets.
run bench_demogame --benchmark_min_time=0.5
run bench_scene --benchmark_min_time=0.3 --benchmark_filter='/100$'
# The idle figures need a real window: a virtual X server, our loop and SDL's blocking wait on it.
# One process per benchmark and repetition: a second application with a real window in one process does not start
# cleanly. Ours and the peer alternate within every repetition.
for i in $(seq "$reps"); do
    for idle in IdleCpuPerSecondSdlWindow IdleCpuWidgetsSdlWindow IdleCpuScreenSaverSdlWindow SdlWaitEventIdleCpu; do
        SDL_VIDEODRIVER=x11 xvfb-run -a taskset -c "$core" "$build/bench/bench_app" --benchmark_out_format=json \
            --benchmark_out="$out/bench_app_${idle}_$i.json" --benchmark_filter="$idle" \
            >"$out/bench_app.log" 2>&1 || { echo "bench_app failed:"; tail -5 "$out/bench_app.log"; }
    done
done
python3 - "$out" <<'PY'
import json, os, re, statistics, sys
plain = lambda n: re.sub(r'/(min_time|iterations|repeats):[^/]*', '', n)
out = sys.argv[1]
runs = {}  # every repetition of every benchmark, by name; the medians are taken here
for f in os.listdir(out):
    if not f.endswith('.json'):
        continue
    try:
        data = json.load(open(os.path.join(out, f)))
    except ValueError:
        continue
    for b in data.get('benchmarks', []):
        if b.get('error_occurred') or b.get('run_type') == 'aggregate':
            continue
        runs.setdefault(plain(b['run_name']), []).append(b)
med = {}
for name, rs in runs.items():
    m = dict(rs[0])
    for key, value in rs[0].items():
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            m[key] = statistics.median(r[key] for r in rs)
    med[name] = m
scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}
def ms(n): return med[n]['cpu_time'] * scale[med[n]['time_unit']] if n in med else None
def counter(n, c): return med[n].get(c) if n in med else None
def label(*names): return '; '.join(sorted({med[n]['label'] for n in names if n in med and med[n].get('label')}))
rows = [
    # label, ours, peer, peer name, goal, how: 'time' (peer time / our time), 'budget' (our ms against a budget
    # in ms), or a counter (peer / ours: lower wins)
    ('normal blit 800x600 translucent', 'fullscreen normal translucent/ours', 'fullscreen normal translucent/pixman', 'pixman OVER', 1.5, 'time'),
    ('normal blit, coloured (faded)', 'fullscreen normal faded translucent/ours', 'fullscreen normal faded translucent/pixman', 'pixman', 1.5, 'time'),
    ('sprites 2000x64 art', 'sprites 2000x64 art/ours', 'sprites 2000x64 art/pixman', 'pixman', 1.5, 'time'),
    ('sprites 2000x64 translucent', 'sprites 2000x64 translucent/ours', 'sprites 2000x64 translucent/pixman', 'pixman', 1.5, 'time'),
    ('sprites 5000x16 art', 'sprites 5000x16 art/ours', 'sprites 5000x16 art/pixman', 'pixman', 1.5, 'time'),
    ('sprites 5000x16 translucent', 'sprites 5000x16 translucent/ours', 'sprites 5000x16 translucent/pixman', 'pixman', 1.5, 'time'),
    ('sprites 2000x64 art vs SDL2', 'sprites 2000x64 art/ours', 'sprites 2000x64 art/SDL2', 'SDL2 blitter', 5, 'time'),
    ('sprites 2000x64 translucent vs SDL2', 'sprites 2000x64 translucent/ours', 'sprites 2000x64 translucent/SDL2', 'SDL2 blitter', 5, 'time'),
    ('sprites 5000x16 art vs SDL2', 'sprites 5000x16 art/ours', 'sprites 5000x16 art/SDL2', 'SDL2 blitter', 5, 'time'),
    ('sprites 5000x16 translucent vs SDL2', 'sprites 5000x16 translucent/ours', 'sprites 5000x16 translucent/SDL2', 'SDL2 blitter', 5, 'time'),
    ('additive blit, uncoloured', 'fullscreen additive translucent/ours', 'fullscreen additive translucent/pixman', 'pixman ADD', 1.0, 'time'),
    ('rotate + scale, bilinear', 'Vell_RotateScale_BltMatrix', 'Pixman_RotateScale_Bilinear', 'pixman (quad spans)', 1.5, 'time'),
    ('textured triangles, linear', 'Vell_Triangles/1', 'SDL_Triangles_RenderGeometry/1', 'SDL_RenderGeometry', 2.0, 'time'),
    ('XML parse, warm heap', 'XMLParser', 'tinyxml2', 'tinyxml2', 1.0, 'time'),
    ('XML parse vs a streaming reader', 'XMLParser', 'expat', 'libexpat', 1.0, 'time'),
    ('PNG load', 'BM_PngOurReader', 'BM_PngLibpngLoop', 'libpng loop', 0.95, 'time'),
    ('JPEG load', 'BM_JpegOurReader', 'BM_JpegLibjpegLoop', 'libjpeg loop', 0.95, 'time'),
    ('2048x2048 translucent blit', 'fullscreen normal translucent 2048/ours', 'fullscreen normal translucent 2048/pixman', 'pixman OVER', 1.5, 'time'),
    ('garden frame, display path (ms)', 'BM_DemoGardenFrame', None, 'budget', 1.0, 'budget'),
    ('scene draw, 100 objects (ms)', 'BM_SceneDraw/100', None, 'budget', 2.0, 'budget'),
    ('idle CPU, window under Xvfb (ms/s)', 'BM_IdleCpuPerSecondSdlWindow', 'BM_SdlWaitEventIdleCpu', 'SDL_WaitEventTimeout', 10, 'cpu_ms_per_s'),
    ('idle CPU, widgets presented (ms/s)', 'BM_IdleCpuWidgetsSdlWindow', 'BM_SdlWaitEventIdleCpu', 'SDL_WaitEventTimeout', 10, 'cpu_ms_per_s'),
    ('idle CPU, screen saver due (ms/s)', 'BM_IdleCpuScreenSaverSdlWindow', 'BM_SdlWaitEventIdleCpu', 'SDL_WaitEventTimeout', 10, 'cpu_ms_per_s'),
]
print(f"\n{'operation':38} {'ours':>11} {'peer':>11} {'ratio':>7} {'goal':>7}  peer")
for text, o, p, peer, goal, how in rows:
    ratio, fg = None, f">={goal}"
    if how == 'time':
        a, b = ms(o), ms(p)
        ratio = b / a if a and b else None
        fa = f"{a:.3g} ms" if a else '-'
        fb = f"{b:.3g} ms" if b else '-'
    elif how == 'budget':
        a = ms(o)
        fa, fb, fg = (f"{a:.3g} ms" if a else '-'), '-', f"<{goal}"
    else:
        a, b = counter(o, how), counter(p, how)
        fa = f"{a:.2f}" if a is not None else '-'
        fb = f"{b:.2f}" if b is not None else '-'
        fg = f"<{goal}"
    fr = f"{ratio:.2f}x" if ratio else '-'
    note = label(o, p) if p else label(o)
    print(f"{text:38} {fa:>11} {fb:>11} {fr:>7} {fg:>7}  {peer}{'  [' + note + ']' if note else ''}")
print("\nTimes: CPU time per iteration, medians of interleaved repetitions. ratio = peer time / our time (above 1:"
      " ours is faster); budget rows stand alone; idle: CPU ms per second of wall time, goal under 10 (1%).")
PY
