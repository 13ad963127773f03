#!/usr/bin/python3
# Writes a short Standard MIDI File: one track at 140 bpm, a bar of sixteenth notes with accents
# and two overlapping (sliding) notes, for renders compared across builds.
#   write-midi.py OUT.mid
import struct
import sys


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


ticks_per_quarter = 960
sixteenth = ticks_per_quarter // 4
events = [(0, bytes([0xFF, 0x51, 0x03]) + (60_000_000 // 140).to_bytes(3, "big"))]
notes = [45, 45, 57, 45, 48, 45, 60, 43]
for step, note in enumerate(notes):
    start = step * 2 * sixteenth
    length = sixteenth * 3 if step in (2, 5) else sixteenth  # these two overlap the next note
    velocity = 120 if step % 4 == 0 else 80
    events.append((start, bytes([0x90, note, velocity])))
    events.append((start + length, bytes([0x80, note, 0])))
events.sort(key=lambda event: (event[0], event[1][0] == 0x90))  # a note-off before a note-on at a tick

track, now = b"", 0
for tick, message in events:
    track += variable_length(tick - now) + message
    now = tick
track += variable_length(0) + bytes([0xFF, 0x2F, 0x00])

with open(sys.argv[1], "wb") as out:
    out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_quarter))
    out.write(b"MTrk" + struct.pack(">I", len(track)) + track)
