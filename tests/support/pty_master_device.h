#pragma once

// The device this system reports for a pseudo-terminal master, as the
// program sees it. The kernel gives every master opened through /dev/ptmx
// the character device 5:2, which the program takes, with the terminal's
// number, as the sign of a master. An emulator can misreport it
// (qemu-sparc64, 7.2 and 10.0 alike, puts st_rdev's number in its upper 32
// bits): there the program cannot know a master, its hang-up stays an I/O
// error, and a test of that hang-up has nothing to show.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace sphere::support {

// "5:2" where the system reports a master as the kernel makes it; otherwise
// what it reports ("0:1344274432"), or why none could be opened.
inline std::string ReportedMasterDevice() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    return "no master (posix_openpt failed)";
  }
  struct stat status {};
  const bool examined = ::fstat(master, &status) == 0;
  ::close(master);
  if (!examined) {
    return "no device (fstat failed)";
  }
  if (!S_ISCHR(status.st_mode)) {
    return "no character device";
  }
  return std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
}

inline constexpr const char* kMasterDevice = "5:2";

// Why a master's hang-up cannot be shown by a test running here, or "" where
// it can: only under an emulator that the cross stage found misreading a
// master (SPHERE_RUNNER_MASTER_DEVICE, tests/e2e/pty_device_probe.cpp), and
// only while it still does. Natively a master always reads as the kernel
// makes it, and a test that finds otherwise fails.
inline std::string WhyNoMasterHere() {
  const char* probed = std::getenv("SPHERE_RUNNER_MASTER_DEVICE");
  if (probed == nullptr || *probed == '\0' || std::string(probed) == kMasterDevice) {
    return "";
  }
  const std::string reported = ReportedMasterDevice();
  if (reported == kMasterDevice) {
    return "";
  }
  return "under the emulator a pseudo-terminal master reads as " + reported +
         ", not as the kernel makes it (" + kMasterDevice + "): no master can be known there";
}

}  // namespace sphere::support
