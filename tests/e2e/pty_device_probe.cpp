// Prints the device the system reports for a pseudo-terminal master
// ("5:2" where it reports it as the kernel makes it). Built for a target and
// run under its emulator beside the end-to-end suite, which learns from it
// whether a master can be known there (SPHERE_RUNNER_MASTER_DEVICE). It is
// linked dynamically, against the target's C library in the emulator's
// sysroot: a static program of the cross C library does not start under
// qemu-alpha.

#include <unistd.h>

#include <string>

#include "tests/support/pty_master_device.h"

int main() {
  const std::string line = sphere::support::ReportedMasterDevice() + "\n";
  return ::write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
}
