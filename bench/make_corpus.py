"""The benchmark corpus: many small text files, a few large logs and already compressed packages, from a fixed seed.

Usage: make_corpus.py FOLDER SIZE_MB
"""
import os, random, sys, zlib
root, size_mb = sys.argv[1], int(sys.argv[2])
rnd = random.Random(42)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyzäöü') for _ in range(rnd.randint(2, 12))) for _ in range(5000)]
def text(n):
    out, total = [], 0
    while total < n:
        line = ' '.join(rnd.choice(words) for _ in range(rnd.randint(4, 16))) + '\n'
        out.append(line); total += len(line)
    return ''.join(out).encode('utf-8')[:n]
budget = size_mb * 1024 * 1024
small = budget * 60 // 100          # many small text files
large = budget * 25 // 100          # a few large files
packed = budget - small - large     # already compressed data
written, i = 0, 0
while written < small:
    d = os.path.join(root, 'Dokumente', 'Ordner%03d' % (i // 150), 'Unter%d' % (i % 3))
    os.makedirs(d, exist_ok=True)
    n = int(rnd.lognormvariate(8.3, 1.0)) + 1
    with open(os.path.join(d, 'Datei%05d.txt' % i), 'wb') as f:
        f.write(text(n))
    written += n; i += 1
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
        f.write(zlib.compress(os.urandom(n // 2) + text(n // 2), 9))
    done += n; k += 1
print('%d Dateien' % (i + 4 + k))
