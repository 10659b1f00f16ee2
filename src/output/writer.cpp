#include "output/writer.hpp"

#include <unistd.h>

#include <cstring>

#include "util/system_error.hpp"
#include "util/write_all.hpp"

namespace vexlon::output {
namespace {

std::string DefaultName(int fd) {
  switch (fd) {
    case 0: return "/dev/stdin";
    case 1: return "/dev/stdout";
    case 2: return "/dev/stderr";
    default: return "/dev/fd/" + std::to_string(fd);
  }
}

}  // namespace

BufferedWriter::BufferedWriter(Writer& under, size_t size)
    : under_(under), size_(size > 0 ? size : 1), buf_(new char[size_]) {}

util::Status BufferedWriter::Err() const {
  if (err_) return util::Fail(*err_);
  return {};
}

util::Status BufferedWriter::Write(std::string_view data) {
  if (err_) return util::Fail(*err_);
  while (data.size() > size_ - used_) {
    if (used_ == 0) {
      // Nothing to keep in order with: a large write need not be copied.
      auto st = under_.Write(data);
      if (!st) err_ = std::make_unique<util::Error>(st.error());
      return st;
    }
    size_t n = size_ - used_;
    std::memcpy(buf_.get() + used_, data.data(), n);
    used_ += n;
    data.remove_prefix(n);
    if (auto st = Flush(); !st) return st;
  }
  if (!data.empty()) {
    std::memcpy(buf_.get() + used_, data.data(), data.size());
    used_ += data.size();
  }
  return {};
}

util::Status BufferedWriter::Flush() {
  if (err_) return util::Fail(*err_);
  if (used_ == 0) return {};
  auto st = under_.Write(std::string_view(buf_.get(), used_));
  if (!st) {
    err_ = std::make_unique<util::Error>(st.error());
    return st;
  }
  used_ = 0;
  return {};
}

FdWriter::Raw::Raw(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), terminal_(isatty(fd) == 1) {}

util::Status FdWriter::Raw::Write(std::string_view data) {
  const int err = util::WriteAll(fd_, data);
  if (err == 0) return {};
  if (err == util::kShortWrite) return util::Fail("write " + name_ + ": short write");
  return util::Fail(util::SystemError("write " + name_, err));
}

FdWriter::FdWriter(int fd, std::string name, size_t buffer_size)
    : raw_(fd, std::move(name)), buffer_(raw_, buffer_size) {}

FdWriter::FdWriter(int fd, size_t buffer_size) : FdWriter(fd, DefaultName(fd), buffer_size) {}

FdWriter::~FdWriter() { (void)buffer_.Flush(); }

}  // namespace vexlon::output
