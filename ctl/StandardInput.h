// Standard input read through its handle, so that a read that fails is the
// stream's error (badbit) rather than its end, as the C runtime would take it.
#pragma once

#include <windows.h>

#include <istream>
#include <streambuf>

class StandardInputStream : public std::istream {
 public:
  StandardInputStream();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::istream& owner);

   protected:
    int_type underflow() override;

   private:
    std::istream& owner_;
    HANDLE handle_;
    char data_[1 << 16];
  };

  Buffer buffer_;
};
