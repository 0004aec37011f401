// Signals on POSIX: a failed write is reported as an error, never by a signal that ends the program.
#include "platform/platform.h"

#include <csignal>

// ---- Signals -----------------------------------------------------------------

void platformIgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
