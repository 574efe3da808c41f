#pragma once

// The service's site, chosen when the program is configured with CMake. The values are linked in from
// a generated file, so that one build can make the product and a test variant pointed at a loopback
// site from the same library; nothing reads them at run time.
namespace velmora::build {
extern const char* const site_origin;
extern const char* const test_host;
}  // namespace velmora::build
