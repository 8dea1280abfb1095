# Helpers the bench scripts share: sourced, not run.
#   add KEY VALUE   appends VALUE to the list under KEY
#   m KEY           the median of KEY's list
#   pick NAME       the value of the line "NAME value ..." of stdin
#   median          the median of the numbers on stdin
declare -A vals
add() { vals[$1]="${vals[$1]:-} $2"; }
pick() { awk -v k="$1" '$1 == k { print $2; exit }'; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
m() { echo "${vals[$1]}" | median; }
