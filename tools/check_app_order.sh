#!/usr/bin/env bash
# Checks that the application's modules include and call only modules before them in the order
# that CONVENTIONS.md writes down (its line "app order: ..."). Every file of app/ must be in the
# order; each #include "app/<module>.h" of a file must name its own module or one before it; and no
# file may name a function that a later module's header declares (comments left out), so a call
# cannot run back up through a declaration of its own either.
# Usage: check_app_order.sh [source folder]. Exits 1, naming each include and call that runs back up.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
order_line=$(grep -m 1 -E '^ *app order:' "$root/CONVENTIONS.md" || true)
if [ -z "$order_line" ]; then
  echo "check_app_order: no 'app order:' line in $root/CONVENTIONS.md" >&2
  exit 1
fi
read -r -a order <<<"${order_line#*app order:}"
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

status=0
for file in "$root"/app/*.cpp "$root"/app/*.h; do
  [ -e "$file" ] || continue
  base=$(basename "$file")
  module=${base%.*}
  if [ -z "${rank[$module]+set}" ]; then
    echo "check_app_order: app/$base: module '$module' is not in the written order" >&2
    status=1
    continue
  fi
  while IFS=: read -r line included; do
    target=${included#app/}
    target=${target%.h}
    if [ -z "${rank[$target]+set}" ]; then
      echo "check_app_order: app/$base:$line includes app/$target.h, which is not in the written order" >&2
      status=1
    elif [ "${rank[$target]}" -gt "${rank[$module]}" ]; then
      echo "check_app_order: app/$base:$line includes app/$target.h, which comes after $module" >&2
      status=1
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/[A-Za-z0-9_]+\.h"' "$file" |
           sed -E 's/^([0-9]+):.*"(app\/[A-Za-z0-9_]+\.h)"/\1:\2/')
done

# The functions each module's header declares: a line that is not a comment, ending a name and '('.
declare -A declared
for module in "${order[@]}"; do
  header="$root/app/$module.h"
  [ -e "$header" ] || continue
  declared[$module]=$(sed -e 's://.*$::' "$header" | grep -E '^[A-Za-z]' |
                      grep -o -E '\b[a-z][A-Za-z0-9_]*\(' | tr -d '(' | sort -u | tr '\n' ' ')
done
for file in "$root"/app/*.cpp "$root"/app/*.h; do
  [ -e "$file" ] || continue
  base=$(basename "$file")
  module=${base%.*}
  [ -n "${rank[$module]+set}" ] || continue
  code=$(sed -e 's://.*$::' "$file")
  for later in "${order[@]}"; do
    [ "${rank[$later]}" -gt "${rank[$module]}" ] || continue
    for name in ${declared[$later]:-}; do
      if grep -q -w -- "$name" <<<"$code"; then
        echo "check_app_order: app/$base names $name of app/$later.h, which comes after $module" >&2
        status=1
      fi
    done
  done
done

if [ "$status" -eq 0 ]; then echo "check_app_order: app/ keeps the written order (${order[*]})"; fi
exit "$status"
