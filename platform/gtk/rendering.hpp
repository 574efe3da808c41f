#pragma once

namespace velmora::platform::gtk {

// Whether web pages would be composited by a software OpenGL anyway: no GPU render node that the process
// could open, or software rendering forced for Mesa. Any thread; decided once per process.
bool software_rendering_only();

}  // namespace velmora::platform::gtk
