#!/usr/bin/env python3
"""sfxgen: synthesises the sound effects of korvalin from data/sfx/sfx.txt.

Usage: sfxgen.py <sfx.txt> <output folder>

Each sound is a chain of parts; a part is one oscillator (square, triangle,
sine, saw or noise) sliding exponentially from a start to an end frequency,
with a short attack and a decay at its end. Output: 22050 Hz, 16-bit, mono
RIFF WAVE. Noise is seeded by the file name, so builds are reproducible.

A line "gain <factor>" scales every sound after it: the headroom the game's
mixer needs to add the effects to the music without clipping.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def part(spec, rnd):
    words = spec.split()
    kind = words[0]
    kv = dict(w.split('=', 1) for w in words[1:])
    f0, f1 = (float(v) for v in kv.get('f', '440:440').split(':'))
    length = float(kv.get('len', '0.1'))
    vol = float(kv.get('vol', '0.5'))
    attack = float(kv.get('attack', '0.003'))
    decay = float(kv.get('decay', '0.02'))
    n = int(length * RATE)
    out = []
    phase = 0.0
    held = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 * (f1 / f0) ** (i / max(1, n - 1))
        phase += f / RATE
        p = phase % 1.0
        if kind == 'square':
            s = 1.0 if p < 0.5 else -1.0
        elif kind == 'triangle':
            s = 4 * abs(p - 0.5) - 1
        elif kind == 'sine':
            s = math.sin(2 * math.pi * p)
        elif kind == 'saw':
            s = 2 * p - 1
        elif kind == 'noise':
            # sample-and-hold noise: its "frequency" is the rate of new values
            if phase >= 1.0:
                phase -= 1.0
                held = rnd.uniform(-1, 1)
            s = held
        else:
            raise SystemExit('sfxgen: unknown wave %s' % kind)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        rest = length - t
        if rest < decay:
            env *= rest / decay
        out.append(s * env * vol)
    return out


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    desc, out = sys.argv[1:3]
    gain = 1.0
    for n, line in enumerate(open(desc, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        name, rest = line.split(None, 1)
        if name == 'gain':
            gain = float(rest)
            continue
        rnd = random.Random(name)
        samples = []
        for spec in rest.split('|'):
            samples += part(spec.strip(), rnd)
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with wave.open(path, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b''.join(struct.pack('<h', int(max(-1, min(1, s * gain)) * 32000)) for s in samples))


if __name__ == '__main__':
    main()
