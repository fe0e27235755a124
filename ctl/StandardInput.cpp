#include "ctl/StandardInput.h"

StandardInputStream::StandardInputStream() : std::istream(nullptr), buffer_(*this) { rdbuf(&buffer_); }

StandardInputStream::Buffer::Buffer(std::istream& owner) : owner_(owner), handle_(GetStdHandle(STD_INPUT_HANDLE)) {}

StandardInputStream::Buffer::int_type StandardInputStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  DWORD got = 0;
  if (!ReadFile(handle_, data_, sizeof data_, &got, nullptr)) {
    // A pipe whose writer has finished reports that as an error: it is the end.
    if (GetLastError() != ERROR_BROKEN_PIPE) owner_.setstate(std::ios::badbit);
    return traits_type::eof();
  }
  if (got == 0) return traits_type::eof();
  setg(data_, data_, data_ + got);
  return traits_type::to_int_type(*gptr());
}
