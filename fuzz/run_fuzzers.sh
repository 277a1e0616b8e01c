#!/usr/bin/env bash
# Runs the fuzz targets of a LAUNCHER_FUZZ build.
#   run_fuzzers.sh fuzz   BUILD SECONDS [PARALLEL]  each target for SECONDS (-max_total_time),
#                                                   PARALLEL targets at a time (default 1)
#   run_fuzzers.sh corpus BUILD                     each target once over its committed corpus
# Fuzzing grows a working corpus in BUILD/corpus/<target> (seeded from fuzz/corpus/<target>,
# which stays as committed); crash, leak, time-out and sanitizer artifacts go to
# BUILD/artifacts, logs to BUILD/fuzz-logs. Any finding makes the script fail.
set -euo pipefail

mode=${1:?mode: fuzz or corpus}
build=${2:?build folder}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$build" && pwd)
targets=$(cat "$build/fuzz/targets.txt")

# Sanitizer reports end the run; leaks count as findings.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

case $mode in
  corpus)
    failed=0
    for t in $targets; do
      seeds=("$here/corpus/$t"/*)
      if ! out=$("$build/fuzz/fuzz_$t" -runs=1 "${seeds[@]}" 2>&1); then
        echo "$out" | tail -40
        echo "fuzz corpus: $t FAILED"
        failed=1
      else
        echo "fuzz corpus: $t ok (${#seeds[@]} inputs)"
      fi
    done
    exit $failed
    ;;
  fuzz)
    seconds=${3:?seconds per target}
    parallel=${4:-1}
    # Findings of an earlier run are kept aside, so that this run's verdict is its own.
    if compgen -G "$build/artifacts/*" >/dev/null; then
      mv "$build/artifacts" "$build/artifacts-before-$(date +%Y%m%d-%H%M%S)"
    fi
    mkdir -p "$build/artifacts" "$build/fuzz-logs"
    run_one() {
      local t=$1
      mkdir -p "$build/corpus/$t"
      local rc=0
      "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$here/corpus/$t" \
        >"$build/fuzz-logs/$t.log" 2>&1 || rc=$?
      local stats
      stats=$(grep -E '^stat::number_of_executed_units' "$build/fuzz-logs/$t.log" | awk '{print $2}')
      if [ $rc -eq 0 ]; then
        echo "fuzz: $t ok (${stats:-?} runs in ${seconds}s)"
      else
        echo "fuzz: $t FINDING (exit $rc), see $build/fuzz-logs/$t.log"
        grep -E 'ERROR|SUMMARY|property broken|runtime error' "$build/fuzz-logs/$t.log" | head -5 || true
      fi
      return $rc
    }
    export -f run_one
    export build here seconds
    status=0
    printf '%s\n' $targets | xargs -P "$parallel" -I{} bash -c 'run_one {}' || status=1
    if compgen -G "$build/artifacts/*" >/dev/null; then
      echo "fuzz: artifacts in $build/artifacts:"
      ls "$build/artifacts"
      status=1
    fi
    exit $status
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
