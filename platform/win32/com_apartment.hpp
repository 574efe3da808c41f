#pragma once

#include "platform/win32/win32_headers.hpp"

#include <objbase.h>

namespace velmora::platform::win32 {

// COM on the calling thread for the life of the object: a single-threaded apartment, as the web view
// and the shell's functions want it. Left uninitialized when COM was already set up otherwise.
class ComApartment {
 public:
  ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (initialized_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  const bool initialized_;
};

}  // namespace velmora::platform::win32
