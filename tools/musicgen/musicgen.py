#!/usr/bin/env python3
"""musicgen: renders the music of korvalin from note files (data/music/*.txt)
and encodes it to Ogg Vorbis at 22050 Hz with oggenc (vorbis-tools).

Usage: musicgen.py <note file> <output .ogg> [--wav]

Note file: "tempo <beats per minute>", optionally "peak <fraction of full
scale>" (the loudest sample of the rendered piece, 0.9 unless given: the
game's mixer adds the effects on top), then voices:
    voice <wave> <volume> [decay=<s>] : <notes>
A note is <name><octave>/<length>, e.g. C#5/8 (an eighth) or A3/2. (a dotted
half); "r/<length>" is a rest; "[ ... ]x<n>" repeats a group. Lengths are
fractions of a whole note (4 = one beat). Lines that end with "\\" continue.
Waves: square, pulse (25 %), triangle, saw, sine, kick, hat (drums).
All voices of one file should last equally long: the piece loops.
"""
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
NOTES = {'C': -9, 'D': -7, 'E': -5, 'F': -4, 'G': -2, 'A': 0, 'B': 2}


def freq(name):
    m = re.fullmatch(r'([A-G])([#b]?)(\d)', name)
    if not m:
        raise SystemExit('musicgen: bad note %s' % name)
    n = NOTES[m.group(1)] + {'#': 1, 'b': -1, '': 0}[m.group(2)] + (int(m.group(3)) - 4) * 12
    return 440.0 * 2 ** (n / 12)


def expand(tokens):
    out, i = [], 0
    while i < len(tokens):
        t = tokens[i]
        if t == '[':
            depth, j = 1, i + 1
            while depth:
                depth += {'[': 1}.get(tokens[j], 0) - (1 if tokens[j].startswith(']') else 0)
                j += 1
            inner = expand(tokens[i + 1:j - 1])
            times = int(tokens[j - 1][2:] or 1)
            out += inner * times
            i = j
        else:
            out.append(t)
            i += 1
    return out


def render_voice(wavekind, vol, decay, notes, beat, rnd):
    out = []
    for tok in notes:
        name, length = tok.split('/')
        dotted = length.endswith('.')
        dur = 4.0 / float(length.rstrip('.')) * beat * (1.5 if dotted else 1)
        n = int(dur * RATE)
        if name == 'r':
            out += [0.0] * n
            continue
        f = freq(name) if wavekind not in ('kick', 'hat') else 0
        ph = 0.0
        for i in range(n):
            t = i / RATE
            env = min(1.0, t / 0.004) * math.exp(-t / decay) if decay > 0 else min(1.0, t / 0.004)
            rel = (n - i) / RATE
            if rel < 0.01:
                env *= rel / 0.01
            if wavekind == 'kick':
                ph += (50 + 120 * math.exp(-t * 30)) / RATE
                s = math.sin(2 * math.pi * ph) * math.exp(-t * 12)
            elif wavekind == 'hat':
                s = rnd.uniform(-1, 1) * math.exp(-t * 40)
            else:
                ph += f / RATE
                p = ph % 1.0
                if wavekind == 'square':
                    s = 1.0 if p < 0.5 else -1.0
                elif wavekind == 'pulse':
                    s = 1.0 if p < 0.25 else -1.0
                elif wavekind == 'triangle':
                    s = 4 * abs(p - 0.5) - 1
                elif wavekind == 'saw':
                    s = 2 * p - 1
                else:
                    s = math.sin(2 * math.pi * p)
            out.append(s * env * vol)
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    if len(args) != 2:
        raise SystemExit(__doc__)
    src, dst = args
    text = open(src, encoding='utf-8').read().replace('\\\n', ' ')
    tempo, voices, target = 120.0, [], 0.9
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        if line.startswith('tempo'):
            tempo = float(line.split()[1])
        elif line.startswith('peak'):
            target = float(line.split()[1])
        elif line.startswith('voice'):
            head, notes = line.split(':', 1)
            hw = head.split()
            kv = dict(w.split('=') for w in hw[3:])
            voices.append((hw[1], float(hw[2]), float(kv.get('decay', '0.4')),
                           expand(notes.replace('[', ' [ ').replace(']', ' ]').split())))
        else:
            raise SystemExit('musicgen: %s: cannot read %r' % (src, line))
    beat = 60.0 / tempo
    rnd = random.Random(1)
    tracks = [render_voice(w, v, d, n, beat, rnd) for (w, v, d, n) in voices]
    length = max(len(t) for t in tracks)
    mix = [0.0] * length
    for t in tracks:
        for i, s in enumerate(t):
            mix[i] += s
    peak = max(1e-6, max(abs(s) for s in mix))
    gain = min(1.0, target / peak)
    pcm = b''.join(struct.pack('<h', int(s * gain * 32767)) for s in mix)
    os.makedirs(os.path.dirname(os.path.abspath(dst)), exist_ok=True)
    if '--wav' in sys.argv:
        wavname = dst
    else:
        fd, wavname = tempfile.mkstemp(suffix='.wav')
        os.close(fd)
    with wave.open(wavname, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    if '--wav' not in sys.argv:
        try:
            # a fixed stream serial keeps the archive the same from build to build
            subprocess.run(['oggenc', '-Q', '-q', '2', '-s', '1', '-o', dst, wavname], check=True)
        finally:
            os.unlink(wavname)


if __name__ == '__main__':
    main()
