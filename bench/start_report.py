#!/usr/bin/env python3
"""The table of scripts/bench --start: how soon a start shows something, each figure beside its
goal. Reads tarrowgate_first_picture's JSON (the window beside expose_only, the terminal) and
bench/web/first_picture.mjs's (the page). A missed goal shows as MISSED; nothing fails."""

import argparse
import json
import os

# The window's first picture against the minimal presenter's, in the same run.
WINDOW_RATIO_GOAL = 1.5
TERMINAL_BRIEFING_GOAL_MS = 50.0
# No start spends processor time waiting: the window's start no more than the minimal presenter's
# (which does the same driver work), the terminal's no more than a process start and its tables.
WINDOW_CPU_RATIO_GOAL = 1.5
TERMINAL_CPU_GOAL_MS = 20.0
PAGE_FIRST_PICTURE_GOAL_MS = 500.0


def load(path):
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as file:
        text = file.read().strip()
    return json.loads(text) if text else {}


def row(what, value, goal, met):
    shown = "-" if value is None else value
    verdict = "" if met is None else ("ok" if met else "MISSED")
    print(f"{what:<58} {shown:>12}   {goal:<24} {verdict}")


def number(value, digits=1):
    return None if value is None else f"{value:.{digits}f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--start", required=True)
    parser.add_argument("--page", required=True)
    arguments = parser.parse_args()
    start = load(arguments.start)
    page = load(arguments.page)
    window = start.get("window", {})
    presenter = start.get("expose_only", {})
    terminal = start.get("terminal", {})

    print("How soon a start shows something (medians; ms from exec or navigation)")
    game_first = window.get("first_ms_median")
    presenter_first = presenter.get("first_ms_median")
    row("window: the game's window exists", number(window.get("window_ms_median")), "-", None)
    row("window: the game's first picture", number(game_first), "-", None)
    row("window: expose_only's first picture, same run", number(presenter_first), "-", None)
    ratio = game_first / presenter_first if game_first and presenter_first else None
    row("window: the game's first picture / expose_only's", number(ratio, 2),
        f"<= {WINDOW_RATIO_GOAL}", None if ratio is None else ratio <= WINDOW_RATIO_GOAL)
    game_cpu = window.get("cpu_ms_median")
    presenter_cpu = presenter.get("cpu_ms_median")
    row("window: CPU ms used by the first picture, the game", number(game_cpu), "-", None)
    row("window: CPU ms used by the first picture, expose_only", number(presenter_cpu), "-", None)
    cpu_ratio = game_cpu / presenter_cpu if game_cpu and presenter_cpu else None
    row("window: the game's CPU / expose_only's", number(cpu_ratio, 2),
        f"<= {WINDOW_CPU_RATIO_GOAL}",
        None if cpu_ratio is None else cpu_ratio <= WINDOW_CPU_RATIO_GOAL)
    briefing = terminal.get("briefing_ms_median")
    row("terminal 80x25: first bytes", number(terminal.get("first_ms_median")), "-", None)
    row("terminal 80x25: the briefing written", number(briefing),
        f"<= {TERMINAL_BRIEFING_GOAL_MS:.0f}",
        None if briefing is None else briefing <= TERMINAL_BRIEFING_GOAL_MS)
    terminal_cpu = terminal.get("cpu_ms_median")
    row("terminal 80x25: CPU ms used by the briefing", number(terminal_cpu),
        f"<= {TERMINAL_CPU_GOAL_MS:.0f}",
        None if terminal_cpu is None else terminal_cpu <= TERMINAL_CPU_GOAL_MS)
    page_median = page.get("median_ms")
    row(f"page: first picture, median of {len(page.get('loads_ms', []))} warm loads",
        number(page_median), f"<= {PAGE_FIRST_PICTURE_GOAL_MS:.0f}",
        None if page_median is None else page_median <= PAGE_FIRST_PICTURE_GOAL_MS)
    row("page: first picture, slowest warm load", number(page.get("max_ms")), "-", None)
    row("page: first picture, first visit", number(page.get("first_visit_ms")), "-", None)
    if "error" in start:
        print(f"first-picture probe: {start['error']}")


if __name__ == "__main__":
    main()
