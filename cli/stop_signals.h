#pragma once
// SIGINT, SIGTERM and SIGHUP end the command line's work at the next frame
// boundary instead of killing it mid-write: the report files are closed with
// whole frames and the program exits with 128 + the signal's number.

namespace kvt::cli {

// Installs the handlers (once, at start).
void CatchStopSignals();

// The stop signal that came, or 0.
int StopSignal();

}  // namespace kvt::cli
