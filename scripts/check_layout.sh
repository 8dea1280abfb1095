#!/usr/bin/env bash
# Fails when a source includes a header of a folder above its own: the order in
# which the code's folders may use each other, lowest first. Folders on one line
# stand side by side and use neither each other nor anything above them.
set -uo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"

order=(
  "toolkit"
  "qlikfiles"
  "tabledoc workbook"
  "tableexport"
  "app/settings"
  "app/common"
  "app/dialogs"
  "app/recordgrid"
  "app/printing"
  "app/texteditor"
  "app/services"
  "app/metadata"
  "app/import"
  "app/tableframe"
  "app/mainwindow"
  "app"
)

cd "$root" || exit 1
mapfile -t files < <(git ls-files -- 'toolkit/*' 'qlikfiles/*' 'tabledoc/*' 'workbook/*' 'tableexport/*' 'app/*' |
                    grep -E '\.(h|cpp)$')
awk -v order="$(printf '%s\n' "${order[@]}")" '
    BEGIN {
      n = split(order, lines, "\n")
      for (i = 1; i <= n; i++) { m = split(lines[i], names, " "); for (j = 1; j <= m; j++) rank[names[j]] = i }
    }
    FNR == 1 {
      dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
      if (!(dir in rank)) { print FILENAME ": its folder " dir " is not in the layout order (scripts/check_layout.sh)"; bad = 1 }
    }
    /^[ \t]*#[ \t]*include[ \t]+"/ {
      path = $0; sub(/^[^"]*"/, "", path); sub(/".*$/, "", path)
      if (index(path, "/") == 0) next   # a header beside the source
      first = path; sub(/\/.*$/, "", first)
      # app/ sees its own folders by their short names
      target = (dir ~ /^app/ && ("app/" first) in rank) ? "app/" first : first
      if (!(target in rank) || !(dir in rank) || target == dir) next
      if (rank[target] >= rank[dir]) {
        print FILENAME ":" FNR ": includes \"" path "\" from " target ", which is not below " dir
        bad = 1
      }
    }
    END { if (!bad) print "layout order holds"; exit bad }' "${files[@]}"
