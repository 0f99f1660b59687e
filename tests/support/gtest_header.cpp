// The one source of the target that compiles GoogleTest's header for the
// test programs of a Linux cross build (tests/CMakeLists.txt).
#include <gtest/gtest.h>
