#pragma once

namespace velmaro::common {

// What Velmaro, Downloader and Starter do first, before their application object exists: an
// output that the caller closed must not end the program (SIGPIPE is ignored on Unix), and the
// update password is taken from the environment and removed from it, so that no program started
// from here (a spreadsheet, a companion) inherits it. Call once, at the top of main.
void prepareProgramProcess();

} // namespace velmaro::common
