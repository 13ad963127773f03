#!/usr/bin/env bash
# jalv (Debian's LV2 host for JACK) runs the built LV2 on a dummy JACK server of its own;
# jack_midiseq plays A4 (MIDI note 69) into it, jack_rec records its left output, and the recording
# must sound at 440 Hz (the instrument's defaults: octave 0, no tuning).
#   jalv-note.sh BUNDLE_DIR
set -euo pipefail
bundle=${1:?usage: jalv-note.sh BUNDLE_DIR}

# JACK keeps its servers' registry in /dev/shm, and a server that was killed leaves its entry there;
# enough of them and no new server starts. Where the system allows it, the test runs in mount and
# process namespaces of its own: a private /dev/shm that disappears with it, no real JACK server on
# the machine seen or touched, and every process it started ended by the kernel when it ends.
if [ -z "${BRELVANIX_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null; then
    userns=()
    [ "$(id -u)" = 0 ] || userns=(--user --map-root-user)
    if unshare "${userns[@]}" --mount --pid --fork --mount-proc true 2>/dev/null; then
        exec unshare "${userns[@]}" --mount --pid --fork --mount-proc env BRELVANIX_PRIVATE_SHM=1 bash -c \
            'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$0" "$@"' "$0" "$@"
    fi
fi
here=$(cd "$(dirname "$0")" && pwd)
uri=https://ostrevane.works/plugins/brelvanix

for tool in jackd jalv jack_midiseq jack_rec jack_connect jack_lsp; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (packages jackd2, jalv)"; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # A JACK server can hang in its own shutdown on a busy machine: give everything 3 s, then kill;
    # in the process namespace whatever is left ends with this script.
    for _ in $(seq 30); do
        alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.1
    done
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

ln -s "$(cd "$bundle" && pwd)" "$scratch/Brelvanix.lv2"
export LV2_PATH="$scratch:/usr/lib/lv2" HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config"
# A server of our own, so that nothing else on the machine is touched or heard.
export JACK_DEFAULT_SERVER="brelvanix-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
# A client that asks before our server is up must not start one of its own: such a server would
# outlive the test and hold its output open.
export JACK_NO_START_SERVER=1

# Waits up to $1 seconds for the JACK port $2.
wait_for_port() {
    local deadline=$((SECONDS + $1))
    until jack_lsp 2>/dev/null | grep -qx "$2"; do
        [ $SECONDS -lt $deadline ] || { echo "no JACK port $2 after $1 s"; return 1; }
        sleep 0.2
    done
}

timeout 60 jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
pids+=($!)
wait_for_port 15 system:playback_1 || { cat "$scratch/jackd.log"; exit 1; }

# jalv reads commands from its input; an open pipe that never speaks keeps it running.
mkfifo "$scratch/commands"
timeout 50 jalv -n brelvanix "$uri" <"$scratch/commands" >"$scratch/jalv.log" 2>&1 &
pids+=($!)
exec 3>"$scratch/commands"
wait_for_port 20 brelvanix:in || { echo "jalv did not load the instrument:"; cat "$scratch/jalv.log"; exit 1; }
wait_for_port 5 brelvanix:audio_out_1

# A4 for 0.75 s in every second.
timeout 40 jack_midiseq sequencer 48000 0 69 36000 >/dev/null 2>&1 &
pids+=($!)
wait_for_port 10 sequencer:out
jack_connect sequencer:out brelvanix:in

timeout 20 jack_rec -f "$scratch/a4.wav" -d 3 -b 16 brelvanix:audio_out_1 >/dev/null 2>&1 ||
    { echo "jack_rec failed"; exit 1; }
exec 3>&-

read -r frequency peak < <(perl "$here/pitch-of.pl" "$scratch/a4.wav")
echo "jalv played MIDI note 69 at $frequency Hz, peak $peak"
perl -e 'exit(abs($ARGV[0] - 440) <= 1.0 && $ARGV[1] >= 0.05 ? 0 : 1)' "$frequency" "$peak" ||
    { echo "expected 440 Hz (within 1 Hz) at a peak of at least 0.05"; exit 1; }
