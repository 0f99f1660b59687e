#include "app/program.h"

#include "console/streams/text_streams.h"
#include "handler/handler.h"
#include "handler/report.h"
#include "platform/platform.h"

namespace sphere {

namespace {

void StartUpAndRun() {
  // The arithmetic is software with the control word's settings built in, so
  // there is no unit to reset or load here.
  ResetStreams();
  Radius = 0.0;
  Volume = 0.0;
  Surface = 0.0;
  StartFailureMachinery();
  RunStatements();
}

}  // namespace

void RunProgram() {
  platform::PrepareProcess();
  RunGuarded(&StartUpAndRun, &HaltProgram);
}

void HaltProgram(std::int32_t exitCode) {
  if (const PendingRuntimeError error = TakePendingRuntimeError(); error.pending) {
    WriteRuntimeErrorLine(error.number, error.address);
  }
  ShutDownFailureMachinery();
  CloseStreams();
  platform::ExitProcess(exitCode);
}

}  // namespace sphere
