#!/usr/bin/env bash
# Every program answers --help with its usage on standard output, naming
# itself, nothing on standard error, and exit status 0.
set -u
bin=${1:?bin folder}
status=0
# file in the bin folder : the name its usage must show
programs=(
  tessel-printer:tessel-printer tessel-port:tessel-port tessel-render:tessel-render tessel-root:tessel-root
  tessel-print:tessel-print tessel-devmode:tessel-devmode devcaps:devcaps tmplconv:tmplconv lx3dump:lx3dump
  qldump:qldump QMV73pc:QMV73pc QMV74pc:QMV74pc QMV73cv:QMV73cv sizetool:sizetool QMV73ut:QMV73ut
  tessel-printer-app:tessel-printer-app
)
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for entry in "${programs[@]}"; do
  file=${entry%%:*} name=${entry#*:}
  if [ ! -x "$bin/$file" ]; then echo "FAIL $file: not built"; status=1; continue; fi
  "$bin/$file" --help >"$out" 2>"$err" </dev/null
  rc=$?
  problems=()
  [ "$rc" -eq 0 ] || problems+=("exit status $rc")
  grep -qi "usage: $name\b" "$out" || problems+=("no \"usage: $name\" on standard output")
  [ ! -s "$err" ] || problems+=("standard error: $(head -c 200 "$err")")
  if [ ${#problems[@]} -gt 0 ]; then
    status=1
    printf 'FAIL %s --help: %s\n' "$file" "$(IFS=';'; echo "${problems[*]}")"
  fi
done
# The installed paper size tool names itself by its installed name.
tmp=$(mktemp -d)
cp "$bin/sizetool" "$tmp/QMV73ps"
"$tmp/QMV73ps" --help >"$out" 2>/dev/null || { echo "FAIL QMV73ps --help: exit status $?"; status=1; }
grep -q 'usage: QMV73ps\b' "$out" || { echo "FAIL QMV73ps --help: no \"usage: QMV73ps\""; status=1; }
rm -rf "$tmp"
exit $status
