#!/usr/bin/python3
"""Builds the big-file benchmark corpus: 60 % small text files of lognormal size in nested folders, 25 % in four large
log files, 15 % already compressed packages; the same bytes and the same fixed time on every run and machine.

    bench/make_corpus.py ROOT [SIZE_MB]     (default 600)"""
import os
import random
import sys
import zlib

FIXED_TIME = 1704110400  # 2024-01-01 12:00:00 UTC


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = sys.argv[1]
    size_mb = int(sys.argv[2]) if len(sys.argv) == 3 else 600
    if os.path.exists(root):
        sys.exit('%s exists already' % root)
    rnd = random.Random(42)
    words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyzäöü') for _ in range(rnd.randint(2, 12)))
             for _ in range(5000)]

    def text(n):
        out, total = [], 0
        while total < n:
            line = ' '.join(rnd.choice(words) for _ in range(rnd.randint(4, 16))) + '\n'
            out.append(line)
            total += len(line)
        return ''.join(out).encode('utf-8')[:n]

    budget = size_mb * 1024 * 1024
    small = budget * 60 // 100  # many small text files
    large = budget * 25 // 100  # a few large files
    packed = budget - small - large  # already compressed data
    written, i = 0, 0
    while written < small:
        d = os.path.join(root, 'Dokumente', 'Ordner%03d' % (i // 150), 'Unter%d' % (i % 3))
        os.makedirs(d, exist_ok=True)
        n = int(rnd.lognormvariate(8.3, 1.0)) + 1
        with open(os.path.join(d, 'Datei%05d.txt' % i), 'wb') as f:
            f.write(text(n))
        written += n
        i += 1
    os.makedirs(os.path.join(root, 'Gross'), exist_ok=True)
    for k in range(4):
        with open(os.path.join(root, 'Gross', 'Protokoll%d.log' % k), 'wb') as f:
            chunk = text(1 << 20)
            for _ in range(large // 4 // len(chunk)):
                f.write(chunk)
    os.makedirs(os.path.join(root, 'Archiv'), exist_ok=True)
    k, done = 0, 0
    while done < packed:
        n = min(8 << 20, packed - done)
        with open(os.path.join(root, 'Archiv', 'Paket%03d.gz' % k), 'wb') as f:
            f.write(zlib.compress(rnd.randbytes(n // 2) + text(n // 2), 9))
        done += n
        k += 1
    for folder, dirs, files in os.walk(root, topdown=False):
        for name in files:
            os.utime(os.path.join(folder, name), (FIXED_TIME, FIXED_TIME))
        os.utime(folder, (FIXED_TIME, FIXED_TIME))
    print('%d Dateien' % (i + 4 + k))


main()
