#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, each from its seed corpus in
# fuzz/corpus/<name>/, and fails on the first finding.
# Usage: tools/run_fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  mkdir -p "$work/$name"
  # Work on a copy, so the corpus files in the project stay as they are.
  if [ -d "$top/fuzz/corpus/$name" ]; then cp -r "$top/fuzz/corpus/$name/." "$work/$name/"; fi
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$name-" -print_final_stats=1 "$work/$name" \
      >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    for crash in "$work/$name"-*; do
      [ -f "$crash" ] && { echo "finding: $crash"; od -A d -t x1 "$crash" | head -n 20; }
    done
    status=1
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$work/$name.log" | tail -n 2 || true
  fi
done
exit $status
