#!/usr/bin/env bash
# The floating-point arithmetic a stereo sample takes: callgrind's count of every executed
# instruction of kl24_engine_count, joined with its mnemonic from objdump, for a run of BLOCKS
# blocks less a run of none, per stereo sample. Only the arithmetic instructions are summed (adds,
# subtracts, multiplies, multiply-adds, divisions, minima and maxima, packed or not): what the
# processor's floating-point units must issue whatever the kernels' loads, stores and shuffles.
# valgrind hides AVX-512, so the fused (AVX2 and FMA) kernels run.
#
# usage: bench/dynamics/arithmetic-count.sh BUILD_DIR [CASE] [BLOCKS]
#   CASE as kl24_engine_count takes it (default coloured), BLOCKS of 512 samples (default 100).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: arithmetic-count.sh BUILD_DIR [CASE] [BLOCKS]" >&2; exit 2; }
count="$1/bench/dynamics/kl24_engine_count"
[ -x "$count" ] || { echo "arithmetic-count: $count is not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "arithmetic-count: needs valgrind" >&2; exit 1; }
command -v objdump >/dev/null || { echo "arithmetic-count: needs objdump (binutils)" >&2; exit 1; }
case_name="${2:-coloured}"
blocks="${3:-100}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

objdump -d --no-show-raw-insn "$count" | awk '/^ *[0-9a-f]+:/ { a = $1; sub(":", "", a); print "0x" a, $2 }' > "$work/mnemonics"
for n in 0 "$blocks"; do
  valgrind --tool=callgrind --dump-instr=yes --compress-pos=no --compress-strings=no \
    --callgrind-out-file="$work/run.$n" "$count" "$case_name" "$n" >/dev/null 2>&1
done

# Addresses in callgrind's output are the program's own (it is not position-independent code
# here) and objdump's, for instructions of the program itself ("ob=" its path); the line after
# "calls=" carries a call's inclusive cost and is skipped.
awk -v samples="$((blocks * 512))" -v label="$case_name" -v program="$count" '
  FILENAME ~ /mnemonics$/ { mnemonic[$1] = $2; next }
  FNR == 1 { pass++ }
  /^ob=/ { own = (index($0, program) > 0 || $0 ~ /kl24_engine_count$/); next }
  /^calls=/ { skip = 1; next }
  /^0x/ {
    if (skip) { skip = 0; next }
    if (!own) next
    a = $1; sub(/^0x0*/, "0x", a)
    if (pass == 1) before[a] += $3; else after[a] += $3
    next
  }
  END {
    for (a in after) {
      m = mnemonic[a]; c = after[a] - before[a]
      all += c
      if (m ~ /^v(fn?m(add|sub)[0-9]*|add|sub|mul|div|min|max|sqrt)(p|s)d$/) { byKind[m] += c; arithmetic += c }
    }
    printf "%s: %.1f instructions per stereo sample, %.1f of them floating-point arithmetic\n", label, all / samples, arithmetic / samples
    for (m in byKind) printf "  %-14s %6.1f\n", m, byKind[m] / samples | "sort -k2 -rn"
  }' "$work/mnemonics" "$work/run.0" "$work/run.$blocks"
