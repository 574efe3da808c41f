#pragma once

namespace velmora::app {

// Assembles the application and runs it until its last window is gone. Returns the exit status;
// a failure to start ends the process with status 101.
int run();

}  // namespace velmora::app
