#!/usr/bin/env bash
# Extracts the text of a document: ./quillframe.sh FILE [options]
# Installs missing packages, builds build/ when needed, then runs the host.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$top/scripts/setup.sh"
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF >&2
fi
cmake --build "$top/build" -j"$(nproc)" >&2
exec "$top/build/bin/quillframe" "$@"
