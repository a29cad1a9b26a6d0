#!/usr/bin/env bash
# Times each reader on the files bench/readers/make_inputs.py makes: CPU
# seconds (user + system) and peak resident memory, as /usr/bin/time -v
# reports them, for the probe given (a release build's reader_probe).
# Usage: bench/readers/measure.sh PROBE FOLDER [FILE...]
set -uo pipefail
probe=$1; folder=$2; shift 2
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(a3-colour.jpg a3-progressive.jpg a3-blank.jpg a3-blank-grey.jpg a3-colour.png large-progressive.jpg
  restart-junk-64502x10001.jpg zero-data-30000.jpg arith-40000.jpg passes-64-7000.jpg passes-64-10000.jpg
  sky-12000x9000.jpg a2-grey-scan.jpg grey-4096x4097.pgm a4-600.pbm grey-4000.psd
  a3-blank-flate.pdf restart-junk.pdf zero-data-flate.pdf passes-64.pdf scan-200-pages.pdf pages-1000.pdf)
for f in "${files[@]}"; do
  case $f in
    pages-1000.pdf) kinds="convert pages engine-pages" ;;
    *.pdf) kinds="pages" ;;
    *.pgm | *.pbm | *.psd) kinds="image" ;;
    *) kinds="engine image" ;;
  esac
  for k in $kinds; do
    /usr/bin/time -v -o /tmp/probe-time.$$ timeout 300 "$probe" "$k" "$folder/$f" >/tmp/probe.$$ 2>&1
    cpu=$(awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {printf "%.2f", u + s}' /tmp/probe-time.$$)
    peak=$(awk -F': ' '/Maximum resident/ {printf "%d", $2 / 1024}' /tmp/probe-time.$$)
    said=$(tail -1 /tmp/probe.$$)
    printf "%-30s %-7s %7s s %6s MB  %s\n" "$f" "$k" "$cpu" "$peak" "$said"
  done
done
rm -f /tmp/probe.$$ /tmp/probe-time.$$
