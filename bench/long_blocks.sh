#!/usr/bin/env bash
# Instruction counts of blocks longer than the plug-in was prepared for, as the raw callers send them
# (machine-independent): 65536 samples after a preparation for 32, three blocks, without and with 1,000
# parameter points (VST3) or patch:Set events (LV2) in the first 32 samples of each. Counted inside the
# wrapper's process() and run() alone, and the part of it outside the plug-in's own processBlock (the
# wrapper's: slicing, reading the points, applying them).
# Usage: long_blocks.sh <out folder> <lumaris_vst3caller> <VST3 bundle> <lumaris_lv2caller> <LV2 library>
set -euo pipefail
out="$1"
mkdir -p "$out"

count() { # <name> <function pattern> <command...>: prints the function's inclusive count and processBlock's
    local name="$1" pattern="$2"
    shift 2
    local file="$out/long_blocks.$name.out"
    if ! valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect="$pattern" "$@" \
        >"$out/long_blocks.$name.log" 2>&1; then
        echo "$name: the run failed, see $out/long_blocks.$name.log" >&2
        return 1
    fi
    local total inner
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$file")
    inner=$(callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null \
        | awk '/AudioProcessorAdapter::processBlock\(/ && !found { gsub(",", "", $1); print $1; found = 1 }')
    echo "$total ${inner:-0}"
}

printf '%-6s %7s %16s %16s %18s\n' format points "in the call" "plug-in's block" "wrapper per block"
for format in VST3 LV2; do
    for points in 0 1000; do
        if [ "$format" = VST3 ]; then
            read -r total inner < <(count "vst3.$points" 'juce::JuceVST3Component::process(*' "$2" "$3" --long-blocks "$points")
        else
            read -r total inner < <(count "lv2.$points" 'juce::lv2_client::LV2PluginInstance::run(*' "$4" "$5" --long-blocks "$points")
        fi
        printf '%-6s %7s %16s %16s %18s\n' "$format" "$points" "$total" "$inner" \
            "$(awk -v a="$total" -v b="$inner" 'BEGIN { printf "%.0f", (a - b) / 3 }')"
    done
done
echo "(three blocks of 65536 samples prepared for 32; per-function detail: callgrind_annotate $out/long_blocks.<run>.out)"
