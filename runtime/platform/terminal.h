// The terminal the game plays in when no X display can be opened: whether standard input and
// output are one, its size, raw mode in the alternate screen, the signals that concern it, and
// timed reads of its bytes.
//
// Two seams are wrapped for the terminal: every exit of the process gives the terminal back
// first (normal screen, cursor, modes), and a message box gives it back while the box's text goes
// to standard error, then takes it again. A signal that ends the process at once (a crash, an
// abort) gives the terminal back in its handler and then ends the process as it would have.
// The other signal handlers only note what happened and wake the reader; the terminal's own
// thread acts on it (take_terminal_events).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Standard input and standard output are both a terminal.
bool standard_streams_are_terminal();

// An X display can be opened now (the connection is closed again at once).
bool x_display_available();

struct TerminalSize {
    int32_t columns = 0;
    int32_t rows = 0;
};
// The terminal's size in character cells, as the terminal reports it; zeros when it cannot be
// asked or does not know (a serial line reports 0x0).
TerminalSize terminal_size();

// Wraps the exit and message-box seams so that they give the terminal back whenever it is
// taken (and do what they did before when it is not), and gives every signal that would end the
// process at once a handler that gives the terminal back, sets the signal's default action again
// and raises it, so the exit status and the core dump stay those of the signal. Only signals
// still at their default action are taken: a handler of the runtime's own (floating-point
// exceptions, installed later by the program thread) or of a tool wins. Called before the
// threads that use the seams start, since the seams are read without a lock.
void guard_seams_for_terminal();

// Takes the terminal: saves its modes, switches to raw mode (no echo, no line editing, no
// signals from keys: Ctrl+C and Ctrl+Z arrive as bytes), enters the alternate screen with
// automatic wrapping off and the cursor hidden, and installs the signal handlers. False, with
// nothing changed, when the modes cannot be read or set.
bool take_terminal();

// Gives the terminal back as it was taken: attributes reset, cursor shown in the terminal's own
// shape, wrapping on, normal screen, the saved modes. Does nothing when it is not taken. Any
// thread; waits briefly for a write under way to finish.
void restore_terminal();

// What happened to the terminal since the last call.
struct TerminalEvents {
    bool resized = false;  // the window changed size
    bool redraw = false;   // the terminal was given back and taken again: its screen is unknown
    bool suspend = false;  // a stop was asked for from outside (SIGTSTP)
    bool close = false;    // hang-up, termination or interrupt signal: the game is to end
};
TerminalEvents take_terminal_events();

// Gives the terminal back, stops the process as a job stop does, and takes the terminal again
// when the process is continued (take_terminal_events then reports redraw). Ctrl+Z stops the
// whole job (the process group), as the terminal's own suspend key would, so that a wrapper
// shell waiting on the game stops too and its caller's prompt comes back; a stop signal sent to
// this process alone stops only this process.
enum class StopScope { this_process, whole_job };
void suspend_for_job_control(StopScope scope);

// Waits up to `timeout_ms` for input and reads what there is into `buffer`. Returns the number of
// bytes read; 0 when nothing came in time or a signal woke the wait (see take_terminal_events);
// -1 when the input has ended (the terminal is gone).
int32_t read_terminal_bytes(char* buffer, int32_t capacity, int32_t timeout_ms);

// Ends the read_terminal_bytes wait under way, or the next one, at once. Any thread; lock-free
// and safe in a signal handler.
void wake_terminal_reader();

// Writes all of `bytes` while the terminal is taken; false (nothing written) when it is not.
bool write_terminal(std::string_view bytes);

}  // namespace platform
