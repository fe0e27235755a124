// Owners for COM: the library's initialization on this thread, and one
// reference to an interface.
#pragma once

#include <objbase.h>

// Initializes COM for the thread (multithreaded); uninitializes when it goes
// if it initialized. A thread already initialized in the other model is
// still usable.
class ComInitialization {
 public:
  ComInitialization() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComInitialization() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComInitialization(const ComInitialization&) = delete;
  ComInitialization& operator=(const ComInitialization&) = delete;

  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  void Reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }
  // For a function that hands out a new reference.
  Interface** Receive() {
    Reset();
    return &pointer_;
  }
  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  Interface* pointer_ = nullptr;
};
