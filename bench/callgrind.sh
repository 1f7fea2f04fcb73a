#!/usr/bin/env bash
# Instruction counts of the render calls alone (machine-independent): the typical and the worst scene
# and the peer, each one instance at 48 kHz and 128 samples for 2.048 s of audio (2 s rounded up to whole
# multiples of 4096 samples, BenchmarkRun.h), and our counts over the peer's.
# Usage: callgrind.sh <out folder> <lumaris_bench> <plug-in arguments...>
set -euo pipefail
out="$1"
bench="$2"
shift 2
mkdir -p "$out"

# The FFT plans are measured once, natively, and kept in the build folder: every count after that reads
# the same plans and writes none (delete the file to measure them again).
wisdom="$out/fftw.wisdom"
if [ ! -f "$wisdom" ]; then
    for scene in typical worst; do
        "$bench" "$@" --callgrind --scene "$scene" --fftw-wisdom "$wisdom" --fftw-wisdom-out "$wisdom" \
            >"$out/callgrind.plans.log" 2>&1 || echo "$scene: planning run failed, see $out/callgrind.plans.log"
    done
fi

declare -A counts
for scene in peer typical worst; do
    file="$out/callgrind.$scene.out"
    plans=(--fftw-wisdom "$wisdom")
    [ "$scene" = peer ] && plans=()
    if ! valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect=lumaris_bench_render_block \
        "$bench" "$@" --callgrind --scene "$scene" "${plans[@]}" >"$out/callgrind.$scene.log" 2>&1; then
        echo "$scene: the run failed, see $out/callgrind.$scene.log"
        [ "$scene" = peer ] && echo "  (the peer is dragonfly-reverb-lv2: apt-get install dragonfly-reverb-lv2)"
        continue
    fi
    counts[$scene]=$(awk '/^(summary|totals):/ { print $2; exit }' "$file")
done

printf '\n%-8s %16s %18s %10s\n' scene "instructions" "per second, inst." "x peer"
for scene in peer typical worst; do
    n="${counts[$scene]:-}"
    [ -z "$n" ] && continue
    ratio="-"
    [ -n "${counts[peer]:-}" ] && ratio=$(awk -v a="$n" -v b="${counts[peer]}" 'BEGIN { printf "%.2f", a / b }')
    printf '%-8s %16s %18s %10s\n' "$scene" "$n" "$(awk -v a="$n" 'BEGIN { printf "%.0f", a / 2.048 }')" "$ratio"
done
echo "(render calls of the measured blocks only: 768 blocks of 128 samples at 48 kHz, one instance;"
echo " FFT plans kept in $wisdom;"
echo " per-function detail: callgrind_annotate $out/callgrind.<scene>.out)"
