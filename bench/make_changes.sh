#!/usr/bin/env bash
# Changes a tree for `bvbench update` and writes the CHANGES list of what it
# did on standard output:
#   bench/make_changes.sh TREE N > CHANGES
# Of N changes, 4 in 10 modify a file (a line with a word of its own is
# appended), 3 in 10 add one (a copy of a file beside it, named "added_K_"
# and its name, with a word of its own) and the rest remove one. The files are
# picked in a fixed random order, so that one tree and one N give the same
# changes; no file is both modified and removed.
set -euo pipefail
tree=${1:?usage: make_changes.sh TREE N}
count=${2:?usage: make_changes.sh TREE N}
modified=$((count * 4 / 10))
added=$((count * 3 / 10))
removed=$((count - modified - added))
if [ "$count" -eq 1 ]; then modified=1 added=0 removed=0; fi

mapfile -d '' files < <(find "$tree" -type f -print0 | sort -z |
  shuf -z --random-source=<(yes bvbench))
if [ $((modified + removed)) -gt "${#files[@]}" ] || [ "$added" -gt "${#files[@]}" ]; then
  echo "make_changes.sh: $tree has only ${#files[@]} files" >&2
  exit 1
fi

k=0
for path in "${files[@]:0:modified}"; do
  k=$((k + 1))
  printf '\nbvbenchmodified%s\n' "$k" >>"$path"
  printf 'M %s\n' "$path"
done
for path in "${files[@]:0:added}"; do
  k=$((k + 1))
  copy="${path%/*}/added_${k}_${path##*/}"
  { cat "$path"; printf '\nbvbenchadded%s\n' "$k"; } >"$copy"
  printf 'A %s\n' "$copy"
done
for path in "${files[@]:modified:removed}"; do
  rm -f "$path"
  printf 'D %s\n' "$path"
done
