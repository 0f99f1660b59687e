// The program's start, its statements and its one end sequence.
#pragma once

#include <cstdint>

namespace sphere {

// The three numbers of the run: zero until the statements write them.
extern double Radius;
extern double Volume;
extern double Surface;

// The whole run: start-up, the statements, the end. Does not return.
[[noreturn]] void RunProgram();

// The statements, from the prompt to the pause; ends in HaltProgram(0).
void RunStatements();

// The end of the process: writes a pending run-time error line, shuts the
// failure machinery down, closes the streams and exits with `exitCode`.
[[noreturn]] void HaltProgram(std::int32_t exitCode);

}  // namespace sphere
