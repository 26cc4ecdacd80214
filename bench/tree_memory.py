#!/usr/bin/env python3
"""Resident memory of a process tree, each physical page counted once.

Usage: tree_memory.py PID  ->  prints "<total KiB> <main process KiB>"

Walks the tree under PID (threads' children included), reads every mapping with resident
pages from /proc/<pid>/smaps and their frame numbers from /proc/<pid>/pagemap, and counts the
distinct frames: pages the app and its web-engine helpers share count once, pages shared with
processes outside the tree count in full (unlike summed PSS). Needs root to see frame numbers;
without them it falls back to summed PSS.
"""
import array
import os
import sys

PAGE = os.sysconf("SC_PAGE_SIZE")


def tree(pid):
    pids, i = [pid], 0
    while i < len(pids):
        p = pids[i]
        try:
            for t in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{t}/children") as f:
                    pids += [int(c) for c in f.read().split()]
        except OSError:
            pass
        i += 1
    return pids


def resident_ranges(pid):
    ranges, start, end = [], None, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                a, b = head.split("-")
                start, end = int(a, 16), int(b, 16)
            elif head == "Rss:" and int(line.split()[1]) > 0:
                ranges.append((start, end))
    return ranges


def frames(pid):
    out = set()
    with open(f"/proc/{pid}/pagemap", "rb") as pm:
        for start, end in resident_ranges(pid):
            pm.seek(start // PAGE * 8)
            entries = array.array("Q")
            entries.frombytes(pm.read((end - start) // PAGE * 8))
            for e in entries:
                if e >> 63:  # present
                    out.add(e & ((1 << 55) - 1))
    return out


def pss(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def main():
    root = int(sys.argv[1])
    pids = tree(root)
    seen, main_kib, ok = set(), 0, True
    for p in pids:
        try:
            fr = frames(p)
        except OSError:
            continue
        if fr and max(fr) == 0:
            ok = False
            break
        if p == root:
            main_kib = len(fr) * PAGE // 1024
        seen |= fr
    if not ok:
        total = sum(pss(p) for p in pids)
        print(total, pss(root))
        return
    print(len(seen) * PAGE // 1024, main_kib)


if __name__ == "__main__":
    main()
