#pragma once

// GDK's X11 header, for the files that talk to the X server.
#include <gdk/gdkx.h>

// Xlib defines Status as a macro for int, which would rename our own Status type in every file that
// includes it. Seen with every Xlib; it can go once no file of the backend includes an Xlib header.
#undef Status
