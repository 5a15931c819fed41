#!/bin/sh
# Checks the C++ sources that git knows against .clang-format and names each file that differs;
# with --fix, formats them in place. The generated font data is left as its generator writes it.
# Usage: tools/check_format.sh [--fix]
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || {
  echo "clang-format is not installed (make deps installs it)" >&2
  exit 1
}
files=$(git ls-files '*.cpp' '*.h' | grep -v '^fonts/font_data\.cpp$')
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format -i
  exit 0
fi
bad=""
for f in $files; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "These files differ from .clang-format (make format fixes them):" >&2
  for f in $bad; do echo "  $f" >&2; done
  exit 1
fi
echo "format: every source follows .clang-format"
