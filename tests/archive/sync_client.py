#!/usr/bin/python3
"""A sync client, as OneDrive or Dropbox keep one folder on two PCs: copies what changed on one side
to the other, every little while. A file changed on one side only goes across, the last writer's
version winning; a file changed on both sides since the last round is a conflict: the later one
stays, the other becomes a copy beside it ("<name>-KONFLIKT-<n>.<ext>"), which is what the
program must never cause. A file deleted on one side is deleted on the other. Files are written
across as a sync client does: under a temporary name, then renamed into place.

    sync_client.py <folder A> <folder B> <stop file> [interval seconds]

Once the stop file exists it does a last round and ends; prints the number of conflicts.
"""

import os
import shutil
import sys
import time


def listing(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.startswith('.sync-'):
                continue
            path = os.path.join(folder, name)
            try:
                st = os.stat(path)
            except OSError:
                continue
            files[os.path.relpath(path, root)] = (st.st_mtime_ns, st.st_size)
    return files


def copy(source_root, target_root, rel):
    source = os.path.join(source_root, rel)
    target = os.path.join(target_root, rel)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temporary = os.path.join(os.path.dirname(target), '.sync-' + os.path.basename(target))
    try:
        shutil.copy2(source, temporary)
        os.replace(temporary, target)
    except OSError:
        # Gone meanwhile: the next round sees it.
        if os.path.exists(temporary):
            os.remove(temporary)


def same(a, b):
    try:
        with open(a, 'rb') as fa, open(b, 'rb') as fb:
            return fa.read() == fb.read()
    except OSError:
        return False


def stat(root, rel):
    try:
        st = os.stat(os.path.join(root, rel))
        return (st.st_mtime_ns, st.st_size)
    except OSError:
        return None


def sync_round(a, b, known, conflicts):
    """known: per file, what each side looked like when it was last synced. A side that changes
    while the round runs is seen as changed in the next one."""
    now_a, now_b = listing(a), listing(b)
    for rel in sorted(set(now_a) | set(now_b) | set(known)):
        was_a, was_b = known.get(rel, (None, None))
        in_a, in_b = now_a.get(rel), now_b.get(rel)
        changed_a, changed_b = in_a != was_a, in_b != was_b
        if not changed_a and not changed_b:
            continue
        if changed_a and changed_b and in_a and in_b and not same(
                os.path.join(a, rel), os.path.join(b, rel)):
            conflicts += 1
            stem, ext = os.path.splitext(rel)
            loser_root = a if in_a[0] < in_b[0] else b
            winner_root = b if loser_root == a else a
            copy_name = '%s-KONFLIKT-%d%s' % (stem, conflicts, ext)
            shutil.copy2(os.path.join(loser_root, rel), os.path.join(loser_root, copy_name))
            copy(loser_root, winner_root, copy_name)
            copy(winner_root, loser_root, rel)
            known[rel] = (stat(a, rel), stat(b, rel))
        elif changed_a and in_a is None:
            # Deleted on A: on B too, unless B changed it meanwhile.
            if in_b is not None and not changed_b:
                os.remove(os.path.join(b, rel))
            known.pop(rel, None)
        elif changed_b and in_b is None:
            if in_a is not None and not changed_a:
                os.remove(os.path.join(a, rel))
            known.pop(rel, None)
        elif changed_a:
            copy(a, b, rel)
            known[rel] = (in_a, stat(b, rel))
        else:
            copy(b, a, rel)
            known[rel] = (stat(a, rel), in_b)
    return conflicts


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    a, b, stop = sys.argv[1:4]
    interval = float(sys.argv[4]) if len(sys.argv) == 5 else 0.05
    known = {}
    conflicts = 0
    while not os.path.exists(stop):
        conflicts = sync_round(a, b, known, conflicts)
        time.sleep(interval)
    for _ in range(3):
        conflicts = sync_round(a, b, known, conflicts)
    print(conflicts)


if __name__ == '__main__':
    main()
