// kvt-count-fends LOG: the least a program must do with a log: read it
// through a buffer as large as the load's and count its FEND bytes.
// Built at the project's -O2, where the compiler vectorises the loop; the
// decoder's speed is measured against this whole process.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kvt-count-fends LOG\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::vector<std::uint8_t> buffer(256 * 1024);
  std::uint64_t fends = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    for (ssize_t i = 0; i < n; ++i) fends += buffer[static_cast<std::size_t>(i)] == 0xC0;
  }
  ::close(fd);
  std::printf("%llu\n", static_cast<unsigned long long>(fends));
  return 0;
}
