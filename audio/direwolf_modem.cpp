/*
 * Turns a DirewolfSetup into a running Dire Wolf and watches it. The constructor goes step by step
 * (baud, port, configuration file, pipes, child) and stops at the first failure with a message in
 * error_, leaving the later members empty. ReadOutput then drains the child's combined stdout and
 * stderr into said_ without blocking.
 */
#include "audio/direwolf_modem.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvt {

std::string DirewolfMissingAdvice(const std::string& systemError) {
  return "cannot run direwolf (" + systemError + "): install Dire Wolf (Debian: apt install direwolf)";
}

DirewolfModem::DirewolfModem(const DirewolfSetup& setup, std::optional<int> kissPort) {
  if (FindBaud(setup.baud) == nullptr) {
    error_ = "Dire Wolf is run at 1200 or 9600 baud, not " + std::to_string(setup.baud);
    return;
  }
  const std::optional<int> port = kissPort ? kissPort : FreeLoopbackPort();
  if (!port) {
    error_ = std::string("no free TCP port on 127.0.0.1 for Dire Wolf's KISS port: ") + std::strerror(errno);
    return;
  }
  kissPort_ = *port;
  const std::string config = folder_.Write("direwolf.conf", DirewolfConfig(setup, kissPort_));
  if (config.empty()) {
    error_ = std::string("cannot write Dire Wolf's configuration in the temporary folder: ") + std::strerror(errno);
    return;
  }
  std::optional<Pipe> output = MakePipe();
  // Audio from a sound card needs no pipe: the empty Pipe hands ChildStreams -1 for stdin, which
  // the child replaces with /dev/null.
  std::optional<Pipe> audio = setup.device == "stdin" ? MakePipe() : std::optional<Pipe>(Pipe{});
  if (!output || !audio) {
    error_ = std::string("cannot start Dire Wolf: ") + std::strerror(errno);
    return;
  }
  // The same write end serves as both stdout and stderr; this process's copy closes when `output`
  // goes out of scope, so the read end sees end of file once no process holds it.
  child_ = ChildProcess(DirewolfArguments(setup, config),
                        ChildStreams{audio->read.Get(), output->write.Get(), output->write.Get()});
  if (!child_.Error().empty()) {
    error_ = DirewolfMissingAdvice(child_.Error());
    return;
  }
  output_ = std::move(output->read);
  ::fcntl(output_.Get(), F_SETFL, O_NONBLOCK);
  audio_ = std::move(audio->write);
}

bool DirewolfModem::KissPortOpen() const {
  const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(kissPort_));
  return fd && ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool DirewolfModem::ReadOutput() {
  if (!output_) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(output_.Get(), buffer, sizeof buffer);
    if (got > 0) {
      said_.Add(std::span<const char>(buffer, static_cast<std::size_t>(got)));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return true;
    } else {
      // End of file (0) or a real error: the fd is closed, so later calls return false at once.
      output_.Reset();
      return false;
    }
  }
}

}  // namespace kvt
