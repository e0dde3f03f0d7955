#!/usr/bin/env bash
# Dependencies point one way: host -> comlib -> {tamrelapi, platform}; boarddiag -> {wdc, platform};
# tamrelapi -> platform. This check fails when an #include points the other way, or when the
# session library reaches into the simulator.
set -u
root=${1:?project root}
cd "$root" || exit 2
fail=0
# folder : include prefixes it must never use
rules=(
  "platform:tamrelapi/ comlib/ host/ wdc/ boarddiag/ tools/"
  "tamrelapi:comlib/ host/ wdc/ boarddiag/ tools/"
  "comlib:host/ tamrelapi/sim/ wdc/ boarddiag/ tools/"
  "wdc:comlib/ tamrelapi/ host/ boarddiag/"
  "boarddiag:comlib/ tamrelapi/ host/"
)
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  [ -d "$folder" ] || continue
  for prefix in ${rule#*:}; do
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]${prefix}" "$folder" \
             --include='*.hpp' --include='*.cpp' --include='*.h' 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "layering: $folder/ must not include $prefix"
      echo "$hits"
      fail=1
    fi
  done
done

# Inside comlib, a component folder may include only folders of a lower rank (docs/coding.md):
# core, then files, remote, storage, the engine and its peers, the modes, the controller, the
# periodic threads and device-level work, the console, and the session on top. Folders of the
# same rank do not include each other. A folder missing here is an error, so every new
# component gets its place.
declare -A rank=(
  [core]=0 [files]=1 [remote]=2 [storage]=3 [stream]=4 [gps]=4
  [record]=5 [play]=5 [events]=5 [blackbox]=5 [hdradio]=5
  [mode]=6 [notify]=7 [device]=7 [firmware]=7 [playerapi]=7 [console]=8 [session]=9
)
for dir in comlib/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+x}" ]; then
    echo "layering: comlib/$folder/ has no rank in check_layering.sh"
    fail=1
    continue
  fi
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    target=$(echo "$hit" | sed -E 's#.*"comlib/([a-z_]+)/.*#\1#')
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+x}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "layering: comlib/$folder/ must not include comlib/$target/: $hit"
      fail=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"comlib/' "$dir" --include='*.hpp' --include='*.cpp' 2>/dev/null)
done
[ $fail = 0 ] && echo "layering: dependencies point one way"
exit $fail
