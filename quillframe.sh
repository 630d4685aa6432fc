#!/usr/bin/env bash
# Extracts the text of a document: ./quillframe.sh FILE [options]
# The first run installs missing packages and builds build/; later runs start
# the built host at once, unless a file of the tree changed since the last
# build began.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$top/build/bin/quillframe"
stamp="$top/build/.quillframe-built"
# One look at the tree's times instead of a package check and a build that
# finds nothing to do, which cost half a minute on a busy machine.
if [ -x "$bin" ] && [ -f "$stamp" ] &&
   [ -z "$(find "$top" \( -path "$top/.git" -o -path "$top/build*" \) -prune \
             -o -newer "$stamp" -print -quit)" ]; then
  exec "$bin" "$@"
fi
"$top/scripts/setup.sh"
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF >&2
fi
# Stamped with the time the build began, so that a file changed while it
# ran is seen next time.
touch "$top/build/.quillframe-building"
cmake --build "$top/build" -j"$(nproc)" >&2
mv "$top/build/.quillframe-building" "$stamp"
exec "$bin" "$@"
