#include "cli/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace kvt::cli {
namespace {

// A signal handler can reach nothing but a variable like this one.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void RememberStopSignal(int signal) { stopSignal = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RememberStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal; }

}  // namespace kvt::cli
