#!/usr/bin/env python3
"""Runs the game's headless autoplay through the menus on one data folder and checks the run.

Every printed line must be well formed, the log must hold no warning or error line, every node
kept across scenes must exist exactly once after each race (or parking level), the wallets must
equal the payouts printed (less the cars bought, with the older menus) and the saved settings
must pass SQLite's integrity check. With --max-growth-mb the resident memory may grow at most
that much from loop --from-loop to the last loop; with --max-slowest-growth no frame of the last
loop may be slower than the first loop's slowest by more than that many percent.

  tools/soak/soak.py --exe build/app/velmor-offroad --races 20 --laps 1 --max-growth-mb 2
  tools/soak/soak.py --exe build/app/velmor-offroad --menu-set a --races 200 --from-loop 10 \
      --max-growth-mb 5 --max-slowest-growth 20
"""

import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

RACE = re.compile(
    r"^race map=(\d+) laps=(\d+) opponents=(\d+) vehicle=(\d+) position=(\d+) time=(\d{2,}):(\d{2})"
    r"( timeup=yes)? coins=\+(\d+) diamonds=\+(\d+)$")
# The older menus: a race paid by the earnings panel, a parking level, a car bought.
RACE_A = re.compile(
    r"^race map=(\d+) laps=(\d+) opponents=(\d+) vehicle=(\d+) position=(\d+) time=(\d{2,}):(\d{2})"
    r"( timeup=yes)? result=(win|loss) earned=\+(\d+)$")
PARKING = re.compile(r"^parking level=(\d+) vehicle=(\d+) result=(win|loss) hits=(\d+) time=(\d+)s earned=\+(\d+)$")
BUY = re.compile(r"^garage buy car=(\d+) price=(\d+) wallet=(\d+)$")
SOAK = re.compile(
    r"^soak loop=(\d+) rss_kb=(\d+) frames=(\d+) frame_ms_mean=([\d.]+) frame_ms_max=([\d.]+) "
    r"kept=(\S+) warnings=(\d+)$")


def stored_ints(db, keys):
    """The stored ints of these keys (0 when missing) and SQLite's integrity verdict."""
    conn = sqlite3.connect("file:" + db + "?mode=ro", uri=True)
    try:
        verdict = conn.execute("PRAGMA integrity_check").fetchone()[0]
        values = {}
        for key in keys:
            row = conn.execute("SELECT value FROM settings WHERE key = ?", (key,)).fetchone()
            values[key] = int(row[0]) if row and row[0] is not None else 0
        return values, verdict
    finally:
        conn.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", required=True, help="the velmor-offroad executable")
    ap.add_argument("--races", type=int, default=20)
    ap.add_argument("--laps", type=int, default=1, help="laps of every race (menu set b)")
    ap.add_argument("--menu-set", choices=["a", "b"], default="b",
                    help="a: races and parking levels of the older menus, --races counting both")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--data-dir", help="data folder (emptied first; default: a temporary one)")
    ap.add_argument("--max-growth-mb", type=float, help="most the resident memory may grow")
    ap.add_argument("--from-loop", type=int, default=2, help="loop the growth is measured from")
    ap.add_argument("--max-slowest-growth", type=float,
                    help="percent the last loop's slowest frame may exceed the first loop's")
    ap.add_argument("--timeout", type=float, default=1800, help="seconds the run may take")
    args = ap.parse_args()

    temp = None
    data = args.data_dir
    if data is None:
        temp = tempfile.mkdtemp(prefix="velmor-soak-")
        data = temp
    else:
        shutil.rmtree(data, ignore_errors=True)
        os.makedirs(data)
    try:
        return run(args, data)
    finally:
        if temp:
            shutil.rmtree(temp, ignore_errors=True)


def run(args, data):
    command = [args.exe, "--headless", "--autoplay", "--soak", "--races", str(args.races), "--seed",
               str(args.seed), "--data-dir", data]
    if args.menu_set == "a":
        command += ["--menu-set", "a"]
    else:
        command += ["--laps", str(args.laps)]
    proc = subprocess.run(command, capture_output=True, text=True, timeout=args.timeout)
    faults = []
    if proc.returncode != 0:
        faults.append("the run exited with status %d" % proc.returncode)

    races, races_a, parkings, buys, loops = [], [], [], [], []
    kinds = [(RACE, races), (SOAK, loops)] if args.menu_set == "b" else \
        [(RACE_A, races_a), (PARKING, parkings), (BUY, buys), (SOAK, loops)]
    for line in proc.stdout.splitlines():
        for pattern, found in kinds:
            m = pattern.match(line)
            if m:
                found.append(m)
                break
        else:
            faults.append("malformed line: %r" % line)
    played = len(races) + len(races_a) + len(parkings)
    if played != args.races:
        faults.append("%d race and parking lines for %d" % (played, args.races))
    for race in races:
        if int(race.group(2)) != args.laps:
            faults.append("a race of %s laps: %s" % (race.group(2), race.group(0)))
    if args.menu_set == "a" and args.races >= 2 and (not races_a or not parkings):
        faults.append("%d races and %d parking levels: both should be played" % (len(races_a), len(parkings)))

    log = os.path.join(data, "velmor-offroad.log")
    with open(log, encoding="utf-8", errors="replace") as f:
        bad = [l.rstrip("\n") for l in f if l.startswith("Warning: ") or l.startswith("Error: ")]
    faults += ["log: " + l for l in bad[:20]]

    print("loop  rss_kb  frames  mean_ms  max_ms  kept")
    for soak in loops:
        print("%4s %7s %7s %8s %7s  %s" % soak.group(1, 2, 3, 4, 5, 6))
        if soak.group(6) != "ok":
            faults.append("loop %s: kept nodes %s" % (soak.group(1), soak.group(6)))
    if len(loops) != played:
        faults.append("%d soak lines for %d races and parking levels" % (len(loops), played))

    if args.max_growth_mb is not None:
        by_loop = {int(s.group(1)): int(s.group(2)) for s in loops}
        first, last = args.from_loop, len(loops)
        if first in by_loop and last in by_loop and last > first:
            growth = (by_loop[last] - by_loop[first]) / 1024.0
            print("resident memory loop %d -> %d: %+.2f MB (at most %.2f)" % (first, last, growth, args.max_growth_mb))
            if growth > args.max_growth_mb:
                faults.append("memory grew %.2f MB from loop %d to %d" % (growth, first, last))
        else:
            faults.append("no memory figures for loops %d to %d" % (first, last))
    if loops:
        first_max, last_max = float(loops[0].group(5)), float(loops[-1].group(5))
        print("slowest frame: first loop %.3f ms, last loop %.3f ms (%+.1f %%)"
              % (first_max, last_max, 100.0 * (last_max - first_max) / first_max if first_max > 0 else 0.0))
        if args.max_slowest_growth is not None and last_max > first_max * (1 + args.max_slowest_growth / 100.0):
            faults.append("the last loop's slowest frame %.3f ms exceeds the first loop's %.3f ms by more than %g %%"
                          % (last_max, first_max, args.max_slowest_growth))

    db = os.path.join(data, "settings.db")
    if os.path.exists(db):
        if args.menu_set == "b":
            values, verdict = stored_ints(db, ["TotalCoins", "TotalDiamonds"])
            coins = sum(int(r.group(9)) for r in races)
            diamonds = sum(int(r.group(10)) for r in races)
            print("wallets: %d coins, %d diamonds; payouts printed: %d coins, %d diamonds; integrity %s"
                  % (values["TotalCoins"], values["TotalDiamonds"], coins, diamonds, verdict))
            balanced = values["TotalCoins"] == coins and values["TotalDiamonds"] == diamonds
        else:
            values, verdict = stored_ints(db, ["TotalEarning"])
            paid = sum(int(r.group(10)) for r in races_a) + sum(int(p.group(6)) for p in parkings)
            spent = sum(int(b.group(2)) for b in buys)
            print("wallet: %d; payouts printed: %d, cars bought: %d (%d); integrity %s"
                  % (values["TotalEarning"], paid, len(buys), spent, verdict))
            balanced = values["TotalEarning"] == paid - spent
        if verdict != "ok":
            faults.append("settings integrity check: " + verdict)
        if not balanced:
            faults.append("the wallets do not equal the payouts printed")
    else:
        faults.append("no settings.db in " + data)

    for fault in faults:
        print("FAULT: " + fault)
    if faults and proc.stderr:
        print("last lines of the run's stderr:")
        for line in proc.stderr.splitlines()[-10:]:
            print("  " + line)
    what = "%d races" % len(races) if args.menu_set == "b" else \
        "%d races, %d parking levels" % (len(races_a), len(parkings))
    print("%s, %s" % (what, "all checks held" if not faults else "%d faults" % len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
