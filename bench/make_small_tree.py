#!/usr/bin/python3
"""Builds the small-file tree for the benchmarks: folders of 500 files each, one file in ten holding a line of text
and the others empty, every file and folder with the same fixed time, so every run and every machine sees the same
tree.

    bench/make_small_tree.py ROOT [FILES]     (default 300000 = 600 folders x 500 files; 1000000 for the large tree)

ROOT must not exist yet (the tree is written once and then reused by the benchmarks)."""
import os
import sys

FILES_PER_FOLDER = 500
FIXED_TIME = 1704110400  # 2024-01-01 12:00:00 UTC


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) == 3 else 300000
    if os.path.exists(root):
        sys.exit('%s exists already' % root)
    folders = (files + FILES_PER_FOLDER - 1) // FILES_PER_FOLDER
    made = 0
    for d in range(folders):
        folder = os.path.join(root, 'Ordner%04d' % d)
        os.makedirs(folder)
        for f in range(min(FILES_PER_FOLDER, files - made)):
            path = os.path.join(folder, 'Datei%03d.txt' % f)
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            if made % 10 == 0:
                os.write(fd, ('Zeile %d in Ordner %d: Die Sicherung sichert auch kleine Dateien.\n' % (f, d)).encode())
            os.close(fd)
            os.utime(path, (FIXED_TIME, FIXED_TIME))
            made += 1
        os.utime(folder, (FIXED_TIME, FIXED_TIME))
    os.utime(root, (FIXED_TIME, FIXED_TIME))
    print('%d Dateien in %d Ordnern' % (made, folders))


main()
