#!/usr/bin/env bash
# Fails, listing them, for includes in src/ that point from a lower room up to a higher one. The
# rooms, from the top down:
#   editor, clap, standalone   the editor and the wrappers around the processor
#   plugin                     the processor, which wires the rooms below together
#   engine, fx, sequencer, controllers, presets, settings
#                              the voices, the effects, the pattern sequencer, hardware controllers,
#                              states, presets and the user's settings (plain subsystems)
#   params, io                 the parameter table; safe file reading and writing, numbers, names
# A room may include its own files, its peers on the same floor and anything below it.
set -euo pipefail
root="${1:?usage: include-directions.sh <source root>}"
cd "$root"

floor_of() {
    case "$1" in
        io) echo 0 ;;
        params) echo 1 ;;
        engine|fx|sequencer|controllers|presets|settings) echo 2 ;;
        plugin) echo 3 ;;
        editor|clap|standalone) echo 4 ;;
        *) echo "" ;;
    esac
}

status=0
while IFS= read -r -d '' file; do
    room=${file#src/}; room=${room%%/*}
    from=$(floor_of "$room")
    if [ -z "$from" ]; then
        echo "$file: src/$room is not one of the rooms this check knows (add it to tests/layout/include-directions.sh)"
        status=1
        continue
    fi
    while IFS= read -r line; do
        number=${line%%:*}
        target=$(sed -E 's/^[^"]*"([^"]+)".*$/\1/' <<<"${line#*:}")
        to_room=${target%%/*}
        [ "$to_room" = "$target" ] && continue # a file beside it
        to=$(floor_of "$to_room")
        [ -z "$to" ] && continue # not one of ours (JUCE, the CLAP headers)
        if [ "$to" -gt "$from" ]; then
            echo "$file:$number: $room includes $target, a room above it"
            status=1
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

[ "$status" = 0 ] && echo "Every include in src/ points to its own room, a peer or a room below."
exit "$status"
