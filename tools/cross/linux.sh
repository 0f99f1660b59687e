#!/usr/bin/env bash
# The Linux targets of the table (cmake/targets.txt), each built with its
# preset (cmake/target-presets.json, which names its folder) with warnings as
# errors and run under its QEMU with its C library (the table's `runs`, and
# /usr/<triple>). On every one:
#
#   - the end-to-end suite against the target's binary under QEMU, with the
#     comparison with the native program: the known runs and a seeded
#     sample of whole-run inputs give the native program's standard output,
#     standard error and exit code, the module name and the address in a
#     report aside. The sample is 1,000 inputs where the program alone is
#     built (it is then the one proof of the arithmetic on that target
#     beside the known runs), 250 where the unit, reference and differential
#     suites prove the arithmetic and the sample serves the whole run's
#     paths; SPHERE_LINUX_SAMPLE sets it for every target. Each run under
#     QEMU costs about 20 ms of processor time, nearly all of it QEMU's
#     start;
#   - the program's ELF header (machine, class, byte order) is the one the
#     table's elf field gives the target;
#   - where the table gives a Debian architecture, the package made by the
#     build's package target (CPack) from that build: its control fields,
#     its files, the installed program run on the worked example, its ELF
#     hardening and lintian's findings (tests/package/check_package.sh).
#
# Where the table's suites are "all", beside that: GoogleTest (without
# GoogleMock, which no test uses) built for the target from
# /usr/src/googletest (Debian's libgtest-dev holds the host's libraries
# only) into the preset's googletest-target/, every test program, and the
# unit, reference and differential suites and the package tests under QEMU
# through CTest; the table's extended says whether the comparison of the
# arithmetic with the extended unit (the x87's, m68k's) runs there, and the
# run proves it. Where they
# are "e2e", the program alone is built (no test framework, no test
# program): the end-to-end suite runs natively and starts it.
#
# The targets run SPHERE_CROSS_JOBS at a time (default: one for every two
# processors, at least one), each building with two jobs; each one's log is
# printed whole, in the table's order, as soon as it and those before it
# are done, with its time at its end. Any target's failure fails the script.
#
# Usage: tools/cross/linux.sh [target...]   (default: every Linux target)
# Run by tools/cross-test.sh; installs nothing (tools/install-cross.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/cross/common.sh
. tools/cross/common.sh
# shellcheck source=tools/targets.sh
. tools/targets.sh


# The seconds since the stage's last lap, for the time of each of its parts.
lap() {
  local now
  now=$(date +%s)
  echo "($1: $((now - lapped)) s)"
  lapped=$now
}

# linux_target NAME: the target's whole stage; its failures in $failed.
linux_target() {
  local name=$1 started dir runner suites deb extended
  started=$(date +%s)
  lapped=$started
  dir=$(preset_dir "$name")
  runner=$(target_runner "$name")
  suites=$(target_field "$name" suites)
  deb=$(target_field "$name" deb)
  extended=$(target_field "$name" extended)

  if [ "$suites" = all ]; then
    step "GoogleTest for $name ($dir/googletest-target)"
    local gtest_prefix=$dir/googletest-target
    if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
      # Unoptimised: the framework only registers and reports the tests,
      # whose own code is built as the program is; it compiles in half the
      # time.
      cmake -S /usr/src/googletest -B "$dir/googletest" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/linux.cmake" -DSPHERE_TARGET="$name" \
        -DCMAKE_BUILD_TYPE= -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF \
        >/dev/null
      cmake --build "$dir/googletest" "$jobs" >/dev/null
      cmake --install "$dir/googletest" >/dev/null
    fi
    lap GoogleTest
  fi

  # The preset's default: the program and, where the suites run, every test
  # program but the end-to-end suite's, which a Linux cross build leaves out
  # of its default since that suite runs natively (tests/e2e/). One goal, so
  # that both jobs work side by side: the top-level Makefile CMake writes
  # builds the goals named to it one after another (.NOTPARALLEL), and a test
  # program of one file then takes one job; with the programs named one by
  # one, the build of a full-suite target took twice as long. (The preset's
  # package is made from what is built, not from every program:
  # CMAKE_SKIP_INSTALL_ALL_DEPENDENCY.)
  build_preset "$name" "Linux $name"
  # The program's ELF header is the one the table gives the target, which
  # the package checks find it by.
  local elf_name
  if elf_name=$(elf_target "$dir/sphere") && [ "$elf_name" = "$name" ]; then
    echo "ELF header: $(elf_key "$dir/sphere"), the table's for $name"
  else
    failed+=("$name: the program's ELF header $(elf_key "$dir/sphere") is the table's for '${elf_name:-}'")
  fi
  # The device a pseudo-terminal master reads as under the emulator, from a
  # probe built for the target: the tests of a master's hang-up are skipped
  # where it misreads it (qemu-sparc64), and only there.
  # A probe that fails sets nothing: nothing is then skipped.
  local masters="" probed
  if "$(target_field "$name" triple)-g++" -std=c++20 -O1 -I. -o "$dir/pty_device_probe" \
    tests/e2e/pty_device_probe.cpp && probed=$($runner "$dir/pty_device_probe"); then
    masters=$probed
    echo "a pseudo-terminal master reads as $masters under $runner"
  else
    failed+=("the master-device probe, $name")
  fi
  lap build

  if [ "$suites" = all ]; then
    step "$name unit, reference and differential tests under $runner"
    # Every area of tests but the end-to-end one, which runs natively below.
    local area
    for area in "$dir"/tests/*/; do
      [ -f "$area/CTestTestfile.cmake" ] || continue
      [ "$(basename "$area")" = e2e ] && continue
      [ "$(basename "$area")" = package ] && [ "$deb" = - ] && continue
      SPHERE_RUNNER_MASTER_DEVICE=$masters ctest --test-dir "$area" --output-on-failure "$jobs" ||
        failed+=("$name tests in $area")
    done
    # The comparison with the extended unit (the x87's, m68k's) runs where
    # the table says, and only there: elsewhere its one test is the skip that
    # says why.
    local no_unit
    no_unit=$(ctest --test-dir "$dir/tests/arithmetic" -N -R '^ExtendedOracle\.NeedsExtendedUnit$' |
      sed -n 's/^Total Tests: //p')
    if [ "$extended" = yes ] && [ "$no_unit" != 0 ]; then
      failed+=("$name: the table says extended, the build has no comparison with the extended unit")
    elif [ "$extended" != yes ] && [ "$no_unit" != 1 ]; then
      failed+=("$name: the build compares with an extended unit, the table says none")
    else
      echo "comparison with the extended unit: $extended, as the table says"
    fi
    lap "tests under QEMU"
  elif [ "$deb" != - ]; then
    step "$name package ($dir/deb), from the build's package configuration"
    local check=tests/package/check_package.sh version
    version=$(sed -n 's/^project(sphere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    if $check build "$dir" "$dir/deb" &&
      SPHERE_CXX=$(target_field "$name" triple)-g++ $check fields "$dir/deb" "$version" &&
      $check files "$dir/deb" &&
      SPHERE_RUNNER=$runner SPHERE_KNOWN_RUN_RUNNER='' \
        $check run "$dir/deb" "$dir/doc/sphere.1" "$SPHERE_KNOWN_RUN" &&
      SPHERE_CXX=$(target_field "$name" triple)-g++ \
        $check hardened "$dir/deb" && $check lintian "$dir/deb" &&
      $check man "$dir/doc/sphere.1" "$version"; then
      echo "package: $(basename "$dir"/deb/*.deb) as expected"
    else
      failed+=("package, $name")
    fi
    lap package
  fi

  local sample=1000
  [ "$suites" = all ] && sample=250
  sample=${SPHERE_LINUX_SAMPLE:-$sample}
  step "end-to-end suite against the $name binary under $runner, and the native program's bytes" \
    "(the known runs and $sample seeded inputs)"
  SPHERE_RUNNER_MASTER_DEVICE=$masters \
    SPHERE_BINARY=$dir/sphere SPHERE_RUNNER=$runner SPHERE_MODULE=sphere \
    SPHERE_NATIVE_BINARY=$native_exe SPHERE_SAMPLE_RADII=$sample SPHERE_SAMPLE_JOBS=2 \
    "$e2e" || failed+=("end-to-end, $name")
  lap "end-to-end suite"
  echo "$name: $(($(date +%s) - started)) s"
}

all_linux=$(targets system=linux | tr '\n' ' ')
targets=("$@")
[ ${#targets[@]} -gt 0 ] || read -r -a targets <<<"$all_linux"
for target in "${targets[@]}"; do
  if [ "$(target_field "$target" system 2>/dev/null)" != linux ]; then
    echo "cross/linux: unknown target $target ($all_linux)" >&2
    exit 2
  fi
done
started=$(date +%s)
native_e2e

parallel=${SPHERE_CROSS_JOBS:-$(($(nproc) / 2))}
[ "$parallel" -ge 1 ] || parallel=1
step "${#targets[@]} targets, $parallel at a time: ${targets[*]}"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
declare -A pid_of=() status_of=()
next=0 printed=0 running=0
start_next() {
  local target=${targets[$next]}
  (
    linux_target "$target"
    if [ ${#failed[@]} -gt 0 ]; then
      printf '%s: FAILED: %s\n' "$target" "${failed[@]}"
      exit 1
    fi
  ) >"$logs/$target" 2>&1 &
  pid_of[$!]=$target
  next=$((next + 1))
  running=$((running + 1))
}
while [ "$printed" -lt ${#targets[@]} ]; do
  while [ "$running" -lt "$parallel" ] && [ "$next" -lt ${#targets[@]} ]; do start_next; done
  status=0
  wait -n -p done_pid || status=$?
  status_of[${pid_of[$done_pid]}]=$status
  running=$((running - 1))
  while [ "$printed" -lt ${#targets[@]} ] && [ -n "${status_of[${targets[$printed]}]:-}" ]; do
    target=${targets[$printed]}
    step "Linux $target (log)"
    cat "$logs/$target"
    [ "${status_of[$target]}" = 0 ] || failed+=("$target")
    printed=$((printed + 1))
  done
done
finish "cross/linux ${targets[*]}" "$started"
