#!/usr/bin/env python3
"""Turns one benchmark run into the table of scripts/bench: every figure beside the limit it is
measured against (its ratio) and the goal it has, if any. Reads the benchmark program's JSON and
the probe's JSON of the running game, prints the table and writes both, with the table, to one
JSON file."""

import argparse
import json
import os
import statistics
import sys

TIME_UNITS_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# Rows of the table: benchmark, what it measures, the benchmark it is set against, and its goals
# (time in microseconds, ratio to the reference, allocations per pass).
MICRO_ROWS = [
    ("Limits", None),
    ("limit_frame_copy", "memcpy of one 640x400 frame (1,024,000 bytes)", None, {}),
    ("limit_frame_copy_three_buffers", "the same copy among three buffers in turn (3 MB)",
     "limit_frame_copy", {}),
    ("limit_frame_fill", "filling the frame with one colour", "limit_frame_copy", {}),
    ("limit_glyph_loop", "plain per-pixel loop, 2,000 8x16 glyphs", "limit_frame_copy", {}),
    ("Frame builder (build_frame)", None),
    ("build_frame_full_pass", "full pass (first frame)", "limit_glyph_loop",
     {"ratio": 1.0, "allocs": 0}),
    ("build_frame_countdown_changed", "pass with the countdown's 11 cells changed",
     "limit_frame_copy", {"ratio": 1.5, "allocs": 0}),
    ("build_frame_countdown_changed_window_behind", "  the same, window behind (three slots)",
     "limit_frame_copy_three_buffers", {"allocs": 0}),
    ("build_frame_nothing_changed", "abandoned pass (nothing changed)", "limit_frame_copy",
     {"time_us": 5.0, "allocs": 0}),
    ("build_frame_blink_phase", "blink-phase pass (nothing blinks)", "limit_frame_copy",
     {"allocs": 0}),
    ("Start-up before the threads", None),
    ("start_tables_in_a_row", "every table-making step in start-up's order", "limit_frame_copy",
     {}),
    ("start_init_low_memory", "  the 1,114,099-byte low-memory block, zeroed", "limit_frame_copy",
     {}),
    ("start_first_screen", "  image table and the first screen (eight 80x25 pages)",
     "limit_frame_copy", {}),
    ("start_load_palettes_and_fonts", "  the fonts' glyphs expanded to bytes", "limit_frame_copy",
     {}),
    ("start_init_clock_base", "  the clock's tie: one wall-clock reading", "limit_frame_copy", {}),
    ("Timed command entry", None),
    ("timed_entry_pass_screen_work", "one pass's screen work (copy_page, text, countdown)",
     "limit_frame_copy", {"time_us": 50.0, "allocs": 0}),
    ("timed_entry_pass_with_key", "the same with a key taken and the text edited",
     "limit_frame_copy", {"time_us": 50.0, "allocs": 0}),
    ("print_using_countdown", "print_using of the countdown alone", "limit_frame_copy", {}),
    ("Text output", None),
    ("print_string_80_columns", "print_string of an 80-column line", "limit_frame_copy", {}),
    ("scroll_24_row_view", "a scroll of the 24-row view", "limit_frame_copy", {}),
    ("clear_screen_80x25", "clear_screen", "limit_frame_copy", {}),
    ("Strings", None),
    ("typed_key_runtime_string", "t = string_upper(string_concat(t, string_from_code(k)))",
     "typed_key_std_string", {}),
    ("typed_key_std_string", "the same with std::string", None, {}),
    ("temporaries_sweep_runtime_string", "16 temporaries of 40 bytes and release_temporaries",
     "temporaries_sweep_std_string", {}),
    ("temporaries_sweep_std_string", "the same with std::string", None, {}),
    ("Keys", None),
    ("key_press_to_read_key_and_read_key_hit", "key press + release to read_key, read_key_hit",
     "limit_frame_copy", {"allocs": 0}),
    ("key_press_to_read_key_and_read_key_hit@wall", "  wall time (read_key's 0.1 ms sleep)", None,
     {}),
    ("key_press_to_read_key_hit", "the same without read_key (no sleep)", "limit_frame_copy",
     {"allocs": 0}),
    ("read_key_nothing_typed", "read_key with nothing typed (one poll)", "limit_frame_copy", {}),
    ("read_key_nothing_typed@wall", "  wall time", None, {}),
]

# The running game: probe field, what it is, unit, goal (upper bound) and how to show it.
GAME_ROWS = [
    ("window_ms", "start to the window \"Untitled\"", "ms", None),
    ("first_frame_ms", "start to the first frame in the window", "ms", 1500.0),
    ("peak_resident_mb", "peak resident memory (VmHWM)", "MiB", 40.0),
    ("resident_mb", "resident memory at the end (VmRSS)", "MiB", None),
    ("resident_anonymous_mb", "  private (heap, stacks, buffers, relocated data)", "MiB", None),
    ("resident_files_mb", "  mapped from files (program and libraries)", "MiB", None),
    ("resident_gl_driver_mb", "  in the GL driver's mappings (its code and data)", "MiB", None),
    ("key_to_letter_median_ms", "key sent to letter in the window, median", "ms", 80.0),
    ("key_to_letter_min_ms", "  fastest sample", "ms", None),
    ("key_to_letter_max_ms", "  slowest sample", "ms", None),
    ("capture_mean_ms", "  one read-back of the window (the resolution)", "ms", None),
    ("exit_after_key_ms", "closing key to process exit", "ms", None),
]

# CPU of the game at its screens and of the minimal presenters beside them: section headings,
# then the probe's subject, what it is and its goal in percent of one core (an upper bound).
CPU_ROWS = [
    ("Unchanging screens", None),
    ("game_briefing", "the game: the briefing's wait for a key", 1.0),
    ("game_help", "the game: the help screen's wait for a key", 1.0),
    ("game_closing", "the game: the closing prompt", 1.0),
    ("expose_only", "expose_only: uploads once, answers exposes", None),
    ("same_texture_32ms", "same_texture_32ms: same texture swapped every 32 ms", None),
    ("The command prompt (a new frame 30 times a second)", None),
    ("game_prompt", "the game: the command prompt, countdown running", 5.0),
    ("whole_frame_30", "whole_frame_30: whole frame uploaded, drawn, swapped", None),
    ("changed_rect_30", "changed_rect_30: only the changed rectangle", None),
    ("Full screen, stretched", None),
    ("game_fullscreen", "the game: the command prompt after Alt+Enter", None),
    ("whole_frame_30_fullscreen", "whole_frame_30 --fullscreen", None),
    ("changed_rect_30_fullscreen", "changed_rect_30 --fullscreen", None),
]

# The ratios of the goals: subject over reference (medians), what it says, goal and whether the
# goal is a firm one or an aim.
RATIO_ROWS = [
    ("game_prompt", "whole_frame_30", "prompt / whole_frame_30", 1.0, "goal"),
    ("game_prompt", "changed_rect_30", "prompt / changed_rect_30", 2.0, "aim"),
    ("game_fullscreen", "game_prompt", "full screen / windowed prompt", 1.5, "goal"),
    ("game_fullscreen", "whole_frame_30_fullscreen", "full screen / whole_frame_30 --fullscreen",
     None, None),
]

# Threads that the OpenGL driver starts for its software rasteriser.
RASTERISER_THREAD_PREFIXES = ("llvmpipe", "softpipe")


def rasteriser_share(by_thread):
    return sum(percent for name, percent in by_thread.items()
               if name.split(":", 1)[-1].startswith(RASTERISER_THREAD_PREFIXES))


def load(path):
    if not path or not os.path.exists(path) or os.path.getsize(path) == 0:
        return None
    with open(path) as source:
        return json.load(source)


def micro_figures(run):
    """Per benchmark: CPU time per iteration in microseconds (median of the repetitions),
    allocations per iteration, and an error if one occurred."""
    by_name = {}
    for entry in run.get("benchmarks", []):
        # Benchmarks whose iterations are counted by wall time carry a suffix saying so.
        name = entry.get("run_name", entry["name"]).removesuffix("/real_time")
        by_name.setdefault(name, []).append(entry)
    figures = {}
    for name, entries in by_name.items():
        errors = [e.get("error_message", "error") for e in entries if e.get("error_occurred")]
        if errors:
            figures[name] = {"error": errors[0]}
            continue
        medians = [e for e in entries if e.get("aggregate_name") == "median"]
        iterations = [e for e in entries if e.get("run_type", "iteration") == "iteration"]
        if medians:
            chosen = medians[0]
            time_us = chosen["cpu_time"] * TIME_UNITS_NS[chosen["time_unit"]] / 1e3
            real_us = chosen["real_time"] * TIME_UNITS_NS[chosen["time_unit"]] / 1e3
            allocs = chosen.get("allocs_per_iter")
        else:
            time_us = statistics.median(
                e["cpu_time"] * TIME_UNITS_NS[e["time_unit"]] / 1e3 for e in iterations)
            real_us = statistics.median(
                e["real_time"] * TIME_UNITS_NS[e["time_unit"]] / 1e3 for e in iterations)
            allocs = max(e.get("allocs_per_iter", 0) for e in iterations)
        cvs = [e for e in entries if e.get("aggregate_name") == "cv"]
        figure = {"time_us": time_us, "real_us": real_us, "allocs_per_iter": allocs}
        if cvs:
            figure["cv_percent"] = 100.0 * cvs[0]["cpu_time"]
        figures[name] = figure
    return figures


def verdict(checks):
    if not checks:
        return ""
    return "met" if all(checks) else "MISSED"


def micro_table(figures):
    rows = []
    for row in MICRO_ROWS:
        if row[1] is None:
            rows.append({"section": row[0]})
            continue
        name, meaning, reference, goals = row
        # "name@wall": the wall time of the benchmark instead of its processor time.
        wall = name.endswith("@wall")
        figure = figures.get(name.removesuffix("@wall"))
        if wall and figure is not None and "real_us" in figure:
            figure = {"time_us": figure["real_us"], "allocs_per_iter": None}
        entry = {"name": name, "meaning": meaning, "reference": reference, "goals": goals}
        if figure is None or "error" in figure:
            entry["error"] = figure["error"] if figure else "not measured"
            rows.append(entry)
            continue
        entry.update(figure)
        checks = []
        if reference and reference in figures and "time_us" in figures[reference]:
            entry["ratio"] = figure["time_us"] / figures[reference]["time_us"]
        if "ratio" in goals and "ratio" in entry:
            checks.append(entry["ratio"] <= goals["ratio"])
        if "time_us" in goals:
            checks.append(figure["time_us"] <= goals["time_us"])
        if "allocs" in goals and figure.get("allocs_per_iter") is not None:
            checks.append(figure["allocs_per_iter"] <= goals["allocs"])
        entry["verdict"] = verdict(checks)
        rows.append(entry)
    return rows


def game_table(game):
    rows = []
    figures = dict(game)
    if "peak_resident_kb" in figures:
        figures["peak_resident_mb"] = figures["peak_resident_kb"] / 1024.0
    for name in ("resident", "resident_anonymous", "resident_files", "resident_gl_driver"):
        if f"{name}_kb" in figures:
            figures[f"{name}_mb"] = figures[f"{name}_kb"] / 1024.0
    for name, meaning, unit, goal in GAME_ROWS:
        entry = {"name": name, "meaning": meaning, "unit": unit, "goal": goal}
        if isinstance(figures.get(name), (int, float)) and figures[name] >= 0:
            entry["value"] = figures[name]
            if goal is not None:
                entry["verdict"] = verdict([figures[name] <= goal])
        rows.append(entry)
    return rows


def cpu_figures(subject):
    """Medians over the repetitions of one subject of the probe's "cpu": the process, its GL
    driver's rasteriser threads, the X server meanwhile, the frames presented a second; with the
    lowest and highest repetition of the process."""
    percent = [p for p in subject.get("percent", []) if p >= 0]
    if not percent:
        return None
    figure = {"percent": statistics.median(percent), "low": min(percent), "high": max(percent),
              "repetitions": len(percent)}
    threads = [t for t in subject.get("threads", []) if isinstance(t, dict)]
    if threads:
        figure["rasteriser_percent"] = statistics.median(rasteriser_share(t) for t in threads)
    if subject.get("server_percent"):
        figure["server_percent"] = statistics.median(subject["server_percent"])
    if subject.get("frames_per_second"):
        figure["frames_per_second"] = statistics.median(subject["frames_per_second"])
    if "presented" in subject:
        figure["presented"] = subject["presented"]
    return figure


def cpu_table(game):
    cpu = game.get("cpu", {})
    figures = {name: cpu_figures(subject) for name, subject in cpu.items()}
    rows = []
    for row in CPU_ROWS:
        if row[1] is None:
            rows.append({"section": row[0]})
            continue
        name, meaning, goal = row
        entry = {"name": name, "meaning": meaning, "goal_percent": goal}
        if figures.get(name):
            entry.update(figures[name])
            if goal is not None:
                entry["verdict"] = verdict([entry["percent"] <= goal])
        rows.append(entry)
    ratios = []
    for subject, reference, meaning, goal, kind in RATIO_ROWS:
        entry = {"subject": subject, "reference": reference, "meaning": meaning, "goal": goal,
                 "kind": kind}
        if figures.get(subject) and figures.get(reference) and figures[reference]["percent"] > 0:
            entry["ratio"] = figures[subject]["percent"] / figures[reference]["percent"]
            if goal is not None:
                entry["verdict"] = verdict([entry["ratio"] <= goal])
        ratios.append(entry)
    return rows, ratios


def format_time(us):
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    if us >= 1:
        return f"{us:.2f} us"
    return f"{us * 1000:.1f} ns"


def goal_text(goals):
    parts = []
    if "ratio" in goals:
        parts.append(f"<= {goals['ratio']:g}x")
    if "time_us" in goals:
        parts.append(f"<= {goals['time_us']:g} us")
    if "allocs" in goals:
        parts.append("0 allocs")
    return ", ".join(parts)


def print_micro(rows):
    header = f"{'':58} {'time':>10} {'allocs':>7} {'ratio':>8}  {'to':<31} {'goal':<22}"
    print(header)
    for row in rows:
        if "section" in row:
            print(f"-- {row['section']}")
            continue
        label = f"  {row['meaning']}"[:58]
        if "error" in row:
            print(f"{label:58} {'-':>10} {'-':>7} {'-':>8}  {row['error']}")
            continue
        allocs = row.get("allocs_per_iter")
        allocs_text = "-" if allocs is None else (f"{allocs:.0f}" if allocs == int(allocs)
                                                   else f"{allocs:.2f}")
        ratio = f"{row['ratio']:.3g}x" if "ratio" in row else ""
        goal = goal_text(row["goals"])
        mark = f" {row['verdict']}" if row.get("verdict") else ""
        print(f"{label:58} {format_time(row['time_us']):>10} {allocs_text:>7} {ratio:>8}  "
              f"{row['reference'] or '':<31} {goal:<22}{mark}")


def print_game(rows, game):
    print("-- The running game")
    for row in rows:
        goal = f"<= {row['goal']:g} {row['unit']}" if row["goal"] is not None else ""
        if "value" in row:
            value = f"{row['value']:.1f} {row['unit']}"
        else:
            value = "-"
        mark = f" {row['verdict']}" if row.get("verdict") else ""
        print(f"  {row['meaning']:56} {value:>16}  {goal:<18}{mark}")
    if "error" in game:
        print(f"  The probe stopped: {game['error']}")


def print_cpu(rows, ratios, game):
    repetitions = game.get("repetitions")
    seconds = game.get("cpu_seconds")
    screen = ""
    if "screen_width" in game and "screen_height" in game:
        screen = f", full screen {game['screen_width']:.0f}x{game['screen_height']:.0f}"
    plan = f"{repetitions:.0f} x {seconds:.0f} s" if repetitions and seconds else "-"
    print(f"-- CPU in % of one core, median of {plan}, taking turns{screen}")
    print(f"  {'':54} {'process':>7} {'range':>11} {'raster':>6} {'X srv':>6} {'fps':>5}  goal")
    for row in rows:
        if "section" in row:
            print(f"  {row['section']}")
            continue
        label = f"    {row['meaning']}"[:56]
        goal = f"<= {row['goal_percent']:g} %" if row["goal_percent"] is not None else ""
        if "percent" not in row:
            print(f"{label:56} {'-':>7} {'':>11} {'':>6} {'':>6} {'':>5}  {goal}")
            continue
        spread = f"{row['low']:.1f}-{row['high']:.1f}" if row["repetitions"] > 1 else ""
        raster = f"{row['rasteriser_percent']:.1f}" if "rasteriser_percent" in row else ""
        server = f"{row['server_percent']:.1f}" if "server_percent" in row else ""
        fps = f"{row['frames_per_second']:.1f}" if "frames_per_second" in row else ""
        mark = f" {row['verdict']}" if row.get("verdict") else ""
        print(f"{label:56} {row['percent']:>7.1f} {spread:>11} {raster:>6} {server:>6} {fps:>5}  "
              f"{goal}{mark}")
    presented = [row for row in rows if row.get("presented")]
    if presented:
        print("  How the presenters showed their frames (size, method)")
        for row in presented:
            print(f"    {row['name']:30} {row['presented']}")
    print("  Ratios (medians)")
    for row in ratios:
        value = f"{row['ratio']:.2f}x" if "ratio" in row else "-"
        goal = f"{row['kind']} <= {row['goal']:g}x" if row["goal"] is not None else ""
        mark = f" {row['verdict']}" if row.get("verdict") else ""
        print(f"    {row['meaning']:52} {value:>7}  {goal}{mark}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--micro")
    parser.add_argument("--game")
    parser.add_argument("--out", required=True)
    arguments = parser.parse_args()

    micro = load(arguments.micro)
    game = load(arguments.game)
    result = {}
    if micro is not None:
        rows = micro_table(micro_figures(micro))
        result["context"] = micro.get("context", {})
        result["micro"] = micro.get("benchmarks", [])
        result["micro_table"] = rows
        print_micro(rows)
    if game is not None:
        rows = game_table(game)
        cpu_rows, ratios = cpu_table(game)
        result["game"] = game
        result["game_table"] = rows
        result["cpu_table"] = cpu_rows
        result["cpu_ratios"] = ratios
        print_game(rows, game)
        print_cpu(cpu_rows, ratios, game)
    elif arguments.game and os.path.exists(arguments.game):
        print("-- The running game: the probe wrote nothing")
    with open(arguments.out, "w") as out:
        json.dump(result, out, indent=2)
    print(f"\nWritten: {arguments.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
