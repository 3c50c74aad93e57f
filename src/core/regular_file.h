// Reading a file that a player may have replaced by anything at all.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>

// The whole content of a regular file of at most `largest` bytes. A FIFO,
// a socket or a device is refused at once, without blocking on the open
// and without reading from it; so is a larger file. Every refusal is a
// run-time failure.
std::string readRegularFile(const std::string& path, std::size_t largest);

// Closes the descriptor on every way out, failures included.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};
