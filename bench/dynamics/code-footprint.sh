#!/usr/bin/env bash
# The engine's code that runs in every block: how many 64-byte lines of machine code a block
# executes, and in which functions. In a host the audio thread sleeps for a period between blocks
# while other processes run, and each block starts with its code out of the processor's caches:
# what a block costs then follows these lines more than its instruction count.
#
# usage: bench/dynamics/code-footprint.sh BUILD_DIR [CASE] [BLOCKS] [BLOCK_SIZE] [FUNCTIONS]
#   CASE as kl24_engine_count takes it (compressing, coloured, silent-key, compressing-telemetry,
#   silence; default compressing), BLOCKS the blocks counted (default 50), BLOCK_SIZE their length
#   (default 512), FUNCTIONS how many functions to list (default 12). Runs kl24_engine_count under
#   callgrind twice, for no block and for BLOCKS blocks, and counts the lines whose instructions ran
#   at least BLOCKS times more in the second.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: code-footprint.sh BUILD_DIR [CASE] [BLOCKS] [BLOCK_SIZE] [FUNCTIONS]" >&2; exit 2; }
count="$1/bench/dynamics/kl24_engine_count"
[ -x "$count" ] || { echo "code-footprint: $count is not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "code-footprint: needs valgrind" >&2; exit 1; }
case_name="${2:-compressing}"
blocks="${3:-50}"
block_size="${4:-512}"
functions="${5:-12}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for n in 0 "$blocks"; do
  valgrind --tool=callgrind --dump-instr=yes --compress-pos=no --compress-strings=no \
    --callgrind-out-file="$work/run.$n" "$count" "$case_name" "$n" "$block_size" >/dev/null 2>&1
done

# Each instruction's own count ("ADDRESS LINE COUNT"), skipping the line after "calls=", which
# carries the call's inclusive cost.
awk -v blocks="$blocks" -v shown="$functions" -v label="$case_name, blocks of $block_size" '
  # The 64-byte line of a hexadecimal address: its digits but the last two, and which quarter of
  # 256 bytes those two fall in (plain awk has no hexadecimal conversion).
  function lineOf(a,   d, low) {
    d = tolower(a)
    low = (index("0123456789abcdef", substr(d, length(d) - 1, 1)) - 1) * 16
    return substr(d, 1, length(d) - 2) ":" int(low / 64)
  }
  FNR == 1 { pass++ }
  /^fn=/ { fn = substr($0, 4); next }
  /^calls=/ { skip = 1; next }
  /^0x/ {
    if (skip) { skip = 0; next }
    if (pass == 1) before[$1] += $3
    else { after[$1] += $3; owner[$1] = fn }
    next
  }
  END {
    for (a in after) {
      if (after[a] - before[a] < blocks) continue
      l = lineOf(a)
      if (!(l in seen)) { seen[l] = 1; total++ }
      key = owner[a] SUBSEP l
      if (!(key in counted)) { counted[key] = 1; lines[owner[a]]++ }
    }
    printf "%s: %d lines of code run in every block (%d bytes)\n", label, total, total * 64
    for (f in lines) printf "%6d  %s\n", lines[f], substr(f, 1, 150) | ("sort -rn | head -n " shown)
  }' "$work/run.0" "$work/run.$blocks"
