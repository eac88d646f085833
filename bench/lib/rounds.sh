# shellcheck shell=bash
# Shared rounds for the benchmark scripts: source it from a bash script.
#
#   source "$(dirname "$0")/lib/rounds.sh"      # (after `cd` elsewhere: bench/lib/rounds.sh)
#   rounds_header "MergeFiles time / ffmpeg concat time" lower "<= 1.1"
#   ROUNDS_FILES=("$WORK"/seg*.ts)              # what both sides read (optional)
#   peer() { rm -f "$WORK/a.mp4"; rounds_time ffmpeg ... "$WORK/a.mp4"; }
#   ours() { rm -f "$WORK/b.mp4"; rounds_time -o "$WORK/driver.txt" "$DRIVER" ...; }
#   rounds_alternate "ffmpeg concat" peer "MergeFiles" ours
#   rounds_headline "$(rounds_ratio "MergeFiles" "ffmpeg concat")" "<=" 1.1
#
# Settings (environment):
#   ROUNDS        rounds of each side (default 5, or what the script sets before sourcing)
#   ROUNDS_CACHE  same  (default) before every run: sync, then read ROUNDS_FILES into the page cache,
#                       so both sides start with the same warm cache;
#                 drop  before every run: sync and drop the page cache (needs root, and touches the
#                       whole machine: only on a quiet one); falls back to "same" when not allowed
#
# Functions:
#   rounds_header WHAT BETTER TARGET   prints what the ratio is, which way is better ("lower" or
#                                      "higher"), its target, ROUNDS, the cache rule and the load
#   rounds_load LABEL                  prints the machine's load average and its cores
#   rounds_settle [FILES...]           sync, then the cache rule above (FILES default ROUNDS_FILES)
#   rounds_time [-o FILE] CMD...       runs CMD (stdout to FILE, default /dev/null; stderr kept),
#                                      prints its wall seconds; fails when CMD fails
#   rounds_cpu [-o FILE] CMD...        the same, printing user+system CPU seconds of CMD and children
#   rounds_peer_first ROUND            true when the peer goes first in ROUND (odd rounds)
#   rounds_alternate PEER FN_P OURS FN_O
#                                      ROUNDS rounds; the order flips every round; rounds_settle
#                                      before each run; each FN prints one number (its figure,
#                                      e.g. through rounds_time) and is recorded under its name;
#                                      prints each round and the two summaries, then the load after
#   rounds_record NAME VALUE           records one figure (for scripts that measure by themselves)
#   rounds_values NAME                 the recorded figures, space-separated
#   rounds_median NAME                 their median
#   rounds_summary NAME [UNIT]         "NAME  median M UNIT  (min .. max, spread S% of the median; N rounds)"
#   rounds_ratio NAME_A NAME_B         median(A) / median(B), three decimals
#   rounds_headline RATIO OP TARGET    "target: ratio OP TARGET ok|MISSED" then, last, "ratio RATIO"
#                                      (OP is "<=" or ">=")
# Figures are plain decimal numbers; every function writes to stdout, errors to stderr.

ROUNDS="${ROUNDS:-5}"
ROUNDS_CACHE="${ROUNDS_CACHE:-same}"
declare -gA _ROUNDS_VALUES=()
declare -ga _ROUNDS_NAMES=()
if ! declare -p ROUNDS_FILES >/dev/null 2>&1; then
  declare -ga ROUNDS_FILES=()
fi

rounds_load() {
  local one five fifteen _rest
  read -r one five fifteen _rest < /proc/loadavg
  echo "load $1: ${one} ${five} ${fifteen} (1, 5, 15 min; $(nproc) cores)"
}

rounds_header() {
  echo "ratio: $1 ($2 is better; target $3)"
  echo "rounds: ${ROUNDS}, alternating which side goes first; page cache before each run: ${ROUNDS_CACHE}"
  rounds_load before
}

# shellcheck disable=SC2120  # FILES are optional
rounds_settle() {
  local files=("$@")
  [ "$#" -gt 0 ] || files=("${ROUNDS_FILES[@]}")
  sync
  if [ "$ROUNDS_CACHE" = drop ]; then
    if { echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
      return 0
    fi
    echo "rounds: cannot drop the page cache here; the same warm cache for both instead" >&2
    ROUNDS_CACHE=same
  fi
  if [ "${#files[@]}" -gt 0 ]; then
    cat -- "${files[@]}" > /dev/null
  fi
}

# Runs a command, prints "<wall seconds> <cpu seconds>"; its stdout goes to $1.
_rounds_run() {
  local out="$1"
  shift
  python3 - "$out" "$@" <<'PY'
import resource, subprocess, sys, time
out, cmd = sys.argv[1], sys.argv[2:]
with open(out, "wb") as f:
    start = time.monotonic()
    code = subprocess.call(cmd, stdout=f)
    wall = time.monotonic() - start
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
if code != 0:
    sys.stderr.write(f"rounds: {cmd[0]} failed ({code})\n")
    sys.exit(1)
print(f"{wall:.3f} {ru.ru_utime + ru.ru_stime:.3f}")
PY
}

_rounds_measure() {
  local field="$1" out=/dev/null
  shift
  if [ "$1" = "-o" ]; then
    out="$2"
    shift 2
  fi
  local both
  both="$(_rounds_run "$out" "$@")" || return 1
  set -- $both
  if [ "$field" = wall ]; then echo "$1"; else echo "$2"; fi
}

rounds_time() { _rounds_measure wall "$@"; }
rounds_cpu() { _rounds_measure cpu "$@"; }

rounds_peer_first() { [ $(($1 % 2)) -eq 1 ]; }

rounds_record() {
  local name="$1" value="$2"
  if ! [[ "$value" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
    echo "rounds: \"$name\" gave no figure (\"$value\")" >&2
    return 1
  fi
  if [ -z "${_ROUNDS_VALUES[$name]+x}" ]; then
    _ROUNDS_NAMES+=("$name")
    _ROUNDS_VALUES[$name]="$value"
  else
    _ROUNDS_VALUES[$name]+=" $value"
  fi
}

rounds_values() { echo "${_ROUNDS_VALUES[$1]:-}"; }

rounds_median() {
  # shellcheck disable=SC2046
  printf '%s\n' $(rounds_values "$1") | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f\n", m }'
}

rounds_summary() {
  local name="$1" unit="${2:-s}"
  # shellcheck disable=SC2046
  printf '%s\n' $(rounds_values "$name") | sort -g | awk -v name="$name" -v unit="$unit" '
    { v[NR] = $1 }
    END {
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      s = (m > 0) ? 100 * (v[NR] - v[1]) / m : 0
      printf "%-22s median %.3f %s  (%.3f .. %.3f, spread %.1f%% of the median; %d rounds)\n", name, m, unit, v[1], v[NR], s, NR
    }'
}

rounds_ratio() {
  local a b
  a="$(rounds_median "$1")" && b="$(rounds_median "$2")" || return 1
  awk -v a="$a" -v b="$b" 'BEGIN { if (b <= 0) exit 1; printf "%.3f\n", a / b }'
}

rounds_alternate() {
  local names=("$1" "$3") fns=("$2" "$4") round i first second v1 v2
  for round in $(seq "$ROUNDS"); do
    if rounds_peer_first "$round"; then first=0 second=1; else first=1 second=0; fi
    rounds_settle
    v1="$("${fns[$first]}")" || { echo "rounds: ${names[$first]} failed in round $round" >&2; return 1; }
    rounds_settle
    v2="$("${fns[$second]}")" || { echo "rounds: ${names[$second]} failed in round $round" >&2; return 1; }
    rounds_record "${names[$first]}" "$v1" || return 1
    rounds_record "${names[$second]}" "$v2" || return 1
    echo "round $round: ${names[$first]} $v1, ${names[$second]} $v2 (${names[$first]} first)"
  done
  for i in 0 1; do
    rounds_summary "${names[$i]}"
  done
  rounds_load after
}

rounds_headline() {
  local ratio="$1" op="$2" target="$3" verdict
  verdict="$(awk -v r="$ratio" -v t="$target" -v op="$op" 'BEGIN {
    ok = (op == "<=") ? (r <= t) : (r >= t); print ok ? "ok" : "MISSED" }')"
  echo "target: ratio $op $target $verdict"
  echo "ratio $ratio"
}
