#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one table: every tracked operation, ours beside its peer from the
# same run (medians of repeated runs, pinned to one core), the ratio ours/peer and its goal.
#   bench/run-all.sh [core] [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
core=${1:-2}
reps=${2:-6}
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELL_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target bench_blit bench_transform bench_xml bench_imagefiles bench_app >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
common=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_out_format=json)
run() { # name, then flags
    local name=$1
    shift
    taskset -c "$core" "$build/bench/$name" "${common[@]}" --benchmark_out="$out/$name.json" "$@" >"$out/$name.log" 2>&1 ||
        { echo "$name failed:"; tail -5 "$out/$name.log"; }
}
run bench_blit --benchmark_min_time=0.2 \
    --benchmark_filter='fullscreen (normal|additive)( faded)? translucent|sprites|2048'
run bench_transform --benchmark_min_time=0.2 --benchmark_filter='RotateScale_(BltMatrix|Bilinear)|Triangles.*/1'
# Each pair alternates its repetitions so that a load change during the run touches both sides alike.
run bench_xml --benchmark_min_time=0.5 --benchmark_enable_random_interleaving=true
run bench_imagefiles --benchmark_filter='Png|Jpeg' --benchmark_enable_random_interleaving=true
# The idle figures need a real window: a virtual X server, our loop and SDL's blocking wait on it.
# One process per benchmark and repetition: a second application with a real window in one process does not start
# cleanly.
for i in $(seq "$reps"); do
    for idle in IdleCpuPerSecondSdlWindow IdleCpuWidgetsSdlWindow SdlWaitEventIdleCpu; do
        SDL_VIDEODRIVER=x11 xvfb-run -a taskset -c "$core" "$build/bench/bench_app" --benchmark_out_format=json \
            --benchmark_out="$out/bench_app_${idle}_$i.json" --benchmark_filter="$idle" \
            >"$out/bench_app.log" 2>&1 || { echo "bench_app failed:"; tail -5 "$out/bench_app.log"; }
    done
done
python3 - "$out" <<'PY'
import json, os, re, statistics, sys
plain = lambda n: re.sub(r'/(min_time|iterations|repeats):[^/]*', '', n)
out = sys.argv[1]
med = {}
single = {}  # runs without aggregates (one process per repetition): their medians are taken here
for f in os.listdir(out):
    if not f.endswith('.json'):
        continue
    try:
        data = json.load(open(os.path.join(out, f)))
    except ValueError:
        continue
    for b in data.get('benchmarks', []):
        if b.get('error_occurred'):
            continue
        if b.get('run_type') == 'aggregate':
            if b.get('aggregate_name') == 'median':
                med[plain(b['run_name'])] = b
        else:
            single.setdefault(plain(b['run_name']), []).append(b)
for name, runs in single.items():
    if name not in med:
        m = dict(runs[0])
        for key, value in runs[0].items():
            if isinstance(value, (int, float)) and not isinstance(value, bool):
                m[key] = statistics.median(r[key] for r in runs)
        med[name] = m
def time(n): return med[n]['real_time'] if n in med else None
def counter(n, c): return med[n].get(c) if n in med else None
rows = [
    # label, ours, peer, peer name, goal, how: 'time' (peer time / our time) or a counter (peer / ours: lower wins)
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
    ('PNG load', 'BM_PngOurReader', 'BM_PngLibpngLoop', 'libpng loop', 0.95, 'time'),
    ('JPEG load', 'BM_JpegOurReader', 'BM_JpegLibjpegLoop', 'libjpeg loop', 0.95, 'time'),
    ('2048x2048 translucent blit', 'fullscreen normal translucent 2048/ours', 'fullscreen normal translucent 2048/pixman', 'pixman OVER', 1.5, 'time'),
    ('idle CPU, window under Xvfb (ms/s)', 'BM_IdleCpuPerSecondSdlWindow', 'BM_SdlWaitEventIdleCpu', 'SDL_WaitEventTimeout', None, 'cpu_ms_per_s'),
    ('idle CPU, widgets presented (ms/s)', 'BM_IdleCpuWidgetsSdlWindow', 'BM_SdlWaitEventIdleCpu', 'SDL_WaitEventTimeout', None, 'cpu_ms_per_s'),
]
print(f"\n{'operation':38} {'ours':>12} {'peer':>12} {'ratio':>7} {'goal':>6}  peer")
for label, o, p, peer, goal, how in rows:
    if how == 'time':
        a, b = time(o), time(p)
        ratio = b / a if a and b else None
        unit = med[o]['time_unit'] if o in med else ''
        fa = f"{a:.3g} {unit}" if a else '-'
        fb = f"{b:.3g} {unit}" if b else '-'
    else:
        a, b = counter(o, how), counter(p, how)
        ratio = None
        fa = f"{a:.2f}" if a is not None else '-'
        fb = f"{b:.2f}" if b is not None else '-'
    fr = f"{ratio:.2f}x" if ratio else '-'
    fg = f">={goal}" if goal else '<10'
    print(f"{label:38} {fa:>12} {fb:>12} {fr:>7} {fg:>6}  {peer}")
print("\nratio = peer time / our time (above 1: ours is faster); idle: CPU ms per second of wall time, goal under 10 (1%).")
PY
