#!/usr/bin/env bash
# Usage: exported_members.sh LIBRARY LIST
# Checks that the library exports every member of CDIB that LIST names (one
# name a line, # starts a comment), in any overload. Prints the names it
# does not export and fails when there are any.
set -euo pipefail
lib=$1 list=$2
exported=$(nm -DC --defined-only "$lib" | sed -n 's/.* CDIB::\([A-Za-z_0-9~]*\)[(\[].*/\1/p' | sort -u)
wanted=$(grep -v '^#' "$list" | sed '/^$/d' | sort -u)
missing=$(comm -23 <(printf '%s\n' "$wanted") <(printf '%s\n' "$exported"))
if [ -n "$missing" ]; then
  echo "not exported by $lib:"
  printf '  CDIB::%s\n' $missing
  exit 1
fi
echo "$(printf '%s\n' "$wanted" | wc -l) members of CDIB exported"
