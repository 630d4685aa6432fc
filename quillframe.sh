#!/usr/bin/env bash
# Extracts the text of a document: ./quillframe.sh FILE [options]
# The first run installs missing packages and builds build/; later runs start
# the built host at once, unless a file of the tree changed since the last
# build began.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$top/build/bin/quillframe"
stamp="$top/build/.quillframe-built"
# Whether a source or build file changed since the last build began: one
# look at the files' times instead of a package check and a build that finds
# nothing to do, which cost half a minute on a busy machine. In a git
# checkout the files are the tracked ones (one that went missing counts as
# changed); in a tree without git (a tarball), every file below the
# top-level folders but the build trees, and the top CMakeLists.txt. Other
# entries at the top (build folders, outputs) never count.
changed() {
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
     command -v perl >/dev/null; then
    [ -n "$(cd "$top" && git ls-files -z | perl -0 -ne '
      BEGIN {
        $hires = eval { require Time::HiRes; Time::HiRes->import(qw(lstat)); 1 };
        $since = $hires ? (Time::HiRes::stat($ARGV[0]))[9] : (stat $ARGV[0])[9];
        shift;
      }
      chomp;
      my @f = lstat $_;
      # whole seconds: a file of the stamp'"'"'s own second may be newer
      if (!@f || ($hires ? $f[9] > $since : $f[9] >= $since)) { print "x"; exit }
    ' "$stamp")" ]
    return
  fi
  local dirs=() d
  for d in "$top"/*/; do
    d=${d%/}
    case ${d##*/} in build*) continue ;; esac
    [ -e "$d/CMakeCache.txt" ] && continue
    dirs+=("$d")
  done
  [ -n "$(find "${dirs[@]}" "$top/CMakeLists.txt" -type f -newer "$stamp" -print -quit)" ]
}
if [ -x "$bin" ] && [ -f "$stamp" ] && ! changed; then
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
