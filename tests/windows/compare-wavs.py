#!/usr/bin/python3
# Compares renders of the Linux and the Windows render tool, pair by pair: the same format and
# length, and samples within -100 dBFS RMS and 1e-4 peak of each other (the C libraries' sin
# differs by a few ulp, so the two are not byte for byte the same). Each Linux render must sound.
#   compare-wavs.py LINUX_WAV WINDOWS_WAV [LINUX_WAV WINDOWS_WAV ...]
import math
import os
import struct
import sys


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
    assert fmt is not None and pcm is not None, path + " has no format or no samples"
    tag, channels, rate, _, _, bits = fmt
    assert bits == 24, "expected 24-bit samples in " + path
    values = [int.from_bytes(pcm[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(pcm) - 2, 3)]
    return (channels, rate), values


def compare(linux_path, windows_path):
    (format_a, a), (format_b, b) = samples(linux_path), samples(windows_path)
    name = os.path.basename(windows_path)
    print("%s: Linux %d samples, Windows %d samples, %s channels at %s Hz"
          % (name, len(a), len(b), format_a[0], format_a[1]))
    assert format_a == format_b, "the formats differ"
    assert len(a) == len(b), "the lengths differ"
    differences = [x - y for x, y in zip(a, b)]
    peak = max(abs(d) for d in differences)
    rms = math.sqrt(sum(d * d for d in differences) / len(differences))
    signal = math.sqrt(sum(x * x for x in a) / len(a))
    rms_db = 20 * math.log10(rms) if rms > 0 else float("-inf")
    print("  level %.1f dBFS RMS; difference %.1f dBFS RMS, peak %.2e, %d of %d samples differ"
          % (20 * math.log10(signal) if signal > 0 else float("-inf"), rms_db, peak,
             sum(1 for d in differences if d != 0), len(differences)))
    assert signal > 1e-3, "the render is silent"
    assert rms_db <= -100 and peak <= 1e-4, "the Windows render differs from the Linux one"


paths = sys.argv[1:]
if not paths or len(paths) % 2 != 0:
    sys.exit("usage: compare-wavs.py LINUX_WAV WINDOWS_WAV [LINUX_WAV WINDOWS_WAV ...]")
for i in range(0, len(paths), 2):
    compare(paths[i], paths[i + 1])
