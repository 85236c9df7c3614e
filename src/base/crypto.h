#pragma once

namespace tarvelin {

/// Sets up OpenSSL for the whole run, before anything else that uses it (libcurl among them). OpenSSL would
/// otherwise tear itself down while the program exits, freeing the state of every thread that used it: a worker still
/// ending then frees its own state a second time, and work still running crashes. The system frees it all at exit.
void init_crypto();

} // namespace tarvelin
