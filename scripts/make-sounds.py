#!/usr/bin/env python3
"""Writes the game's short sound effects to assets/sounds/ as 16-bit mono PCM WAV files.

The sounds are made from sine partials with short attacks and exponential decays, so running the
script again gives the same bytes. Usage: scripts/make-sounds.py [output-folder]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def note(freq, seconds, decay, partials=((1, 1.0),), attack=0.004, vibrato=0.0):
    """One tone: harmonic partials (multiple, weight), a linear attack and an exponential decay."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t * decay)
        # The last 5 ms fade to zero so a note never ends on a step.
        env *= min(1.0, (n - i) / (0.005 * RATE))
        f = freq * (1 + vibrato * math.sin(2 * math.pi * 5.5 * t))
        out.append(env * sum(w * math.sin(2 * math.pi * f * m * t) for m, w in partials))
    return out


def mix(length, *placed):
    """Sums (start seconds, samples) pieces into one track of the given length."""
    track = [0.0] * int(length * RATE)
    for start, samples in placed:
        offset = int(start * RATE)
        for i, s in enumerate(samples):
            if offset + i < len(track):
                track[offset + i] += s
    return track


def noise_burst(seconds, decay, start=12345):
    """Deterministic white noise, smoothed a little, decaying fast: the body of a click."""
    state = start
    prev = 0.0
    out = []
    for i in range(int(seconds * RATE)):
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        white = state / 0x3FFFFFFF - 1.0
        prev = 0.6 * prev + 0.4 * white
        # A 1 ms ramp in, so the burst does not start on a step.
        out.append(prev * min(1.0, i / (0.001 * RATE)) * math.exp(-i / RATE * decay))
    return out


def normalise(samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.05))
SOFT = ((1, 1.0), (2, 0.2), (3, 0.06))


def click():
    return mix(0.04, (0, noise_burst(0.04, 180)), (0, note(1800, 0.04, 140, SOFT, attack=0.0005)))


def coin():
    return mix(0.36, (0, note(987.77, 0.08, 18, BELL)), (0.07, note(1318.51, 0.29, 11, BELL)))


def purchase():
    arpeggio = [(i * 0.055, note(f, 0.12, 20, BELL)) for i, f in enumerate((1046.5, 1318.5))]
    chord = [(0.11, note(f, 0.36, 8, BELL)) for f in (1568.0, 2093.0)]
    return mix(0.48, *arpeggio, *chord)


def win():
    steps = (523.25, 659.25, 783.99)
    arpeggio = [(i * 0.12, note(f, 0.2, 9, SOFT)) for i, f in enumerate(steps)]
    chord = [(0.36, note(f, 0.74, 3.5, SOFT, attack=0.01, vibrato=0.003))
             for f in (523.25, 659.25, 783.99, 1046.5)]
    return mix(1.1, *arpeggio, *chord)


def write(path, samples, peak):
    frames = b"".join(struct.pack("<h", int(round(s * 32767))) for s in normalise(samples, peak))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets" / "sounds"
    out.mkdir(parents=True, exist_ok=True)
    for name, make, peak in (("click", click, 0.5), ("coin", coin, 0.6),
                             ("purchase", purchase, 0.6), ("win", win, 0.6)):
        path = out / f"{name}.wav"
        write(path, make(), peak)
        print(f"{path}: {path.stat().st_size} bytes")


if __name__ == "__main__":
    main()
