// Prints the device the system reports for a pseudo-terminal master
// ("5:2" where it reports it as the kernel makes it). Built for a target and
// run under its emulator beside the end-to-end suite, which learns from it
// whether a master can be known there (SPHERE_RUNNER_MASTER_DEVICE).

#include <cstdio>

#include "tests/support/pty_master_device.h"

int main() {
  std::puts(sphere::support::ReportedMasterDevice().c_str());
  return 0;
}
