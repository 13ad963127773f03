#!/usr/bin/env bash
# The Windows render tool, under Wine, renders the built-in demo as the Linux build's renders it:
# the C libraries' sin differs by a few ulp, so the two must agree within -100 dBFS RMS and 1e-4
# peak, not byte for byte.
#   render-matches-linux.sh WINDOWS_RENDER_EXE   (the Linux build: $BRELVANIX_LINUX_BUILD_DIR)
set -euo pipefail
windows_render=${1:?usage: render-matches-linux.sh WINDOWS_RENDER_EXE}
linux_render=${BRELVANIX_LINUX_BUILD_DIR:-}/tools/render/brelvanix-render
if [ -z "${BRELVANIX_LINUX_BUILD_DIR:-}" ] || [ ! -x "$linux_render" ]; then
    echo "no Linux build to compare with (BRELVANIX_LINUX_BUILD_DIR, as scripts/run-tests.sh sets it)"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" timeout 120 "$linux_render" --quiet --out "$scratch/linux.wav"
timeout 120 wine "$windows_render" --quiet --out "Z:$scratch/windows.wav"

/usr/bin/python3 - "$scratch/linux.wav" "$scratch/windows.wav" <<'PY'
import math, struct, sys

def samples(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path + " is no WAV file"
    pos, fmt, pcm = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            pcm = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
    assert bits == 24, "expected 24-bit samples"
    values = [int.from_bytes(pcm[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(pcm) - 2, 3)]
    return (channels, rate), values

(format_a, a), (format_b, b) = samples(sys.argv[1]), samples(sys.argv[2])
print("Linux: %d samples, Windows: %d samples, %s channels at %s Hz" % (len(a), len(b), format_a[0], format_a[1]))
assert format_a == format_b, "the formats differ"
assert len(a) == len(b), "the lengths differ"
differences = [x - y for x, y in zip(a, b)]
peak = max(abs(d) for d in differences)
rms = math.sqrt(sum(d * d for d in differences) / len(differences))
signal = math.sqrt(sum(x * x for x in a) / len(a))
rms_db = 20 * math.log10(rms) if rms > 0 else float("-inf")
print("demo level %.1f dBFS RMS; difference %.1f dBFS RMS, peak %.2e, %d of %d samples differ"
      % (20 * math.log10(signal), rms_db, peak, sum(1 for d in differences if d != 0), len(differences)))
assert signal > 1e-3, "the demo is silent"
assert rms_db <= -100 and peak <= 1e-4, "the Windows render differs from the Linux one"
PY
