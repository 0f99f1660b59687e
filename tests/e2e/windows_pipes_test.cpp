// The Windows program end to end on pipes that a parent builds with the
// named-pipe services: a message-mode pipe whose one message is longer than
// the program's read, no-wait pipes as standard input (its data late),
// output and error (full at first), and a mailslot with a read time-out as
// standard input. Starts the program with them as its
// standard handles and compares what it wrote, byte for byte, and its exit
// code. A program of its own (the Windows builds have no test framework):
// it prints each failed check and a closing "N passed, N failed" line.
//
// Usage: windows_pipes_test [path of sphere.exe, default: beside this program]
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/known_runs.h"

namespace {

int passed = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
int failed = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

std::string Printable(const std::string& bytes) {
  std::string shown;
  for (const char byte : bytes) {
    if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\n') {
      shown += "\\n";
    } else {
      shown += byte;
    }
  }
  return shown;
}

void ExpectBytes(const std::string& got, const std::string& expected, const char* what) {
  if (got == expected) {
    ++passed;
    return;
  }
  ++failed;
  std::printf("FAILED: %s:\n  got      \"%s\"\n  expected \"%s\"\n", what, Printable(got).c_str(),
              Printable(expected).c_str());
}

void ExpectCode(DWORD got, DWORD expected, const char* what) {
  if (got == expected) {
    ++passed;
    return;
  }
  ++failed;
  std::printf("FAILED: %s: exit code %lu, expected %lu\n", what, static_cast<unsigned long>(got),
              static_cast<unsigned long>(expected));
}

// One pipe: the parent's end and the child's (inheritable) end.
struct Pipe {
  HANDLE parent = INVALID_HANDLE_VALUE;
  HANDLE child = INVALID_HANDLE_VALUE;
};

// A named pipe of 512 bytes each way. `toChild`: the child reads it.
// `message`: message mode (type and the child's read mode). `noWait`: the
// child's end is set to answer at once.
Pipe MakePipe(bool toChild, bool message, bool noWait) {
  static int serial = 0;
  const std::string name = "\\\\.\\pipe\\sphere-e2e-" + std::to_string(::GetCurrentProcessId()) +
                           "-" + std::to_string(serial++);
  const DWORD type = message ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE : PIPE_TYPE_BYTE;
  Pipe pipe;
  pipe.parent =
      ::CreateNamedPipeA(name.c_str(), toChild ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND,
                         type | PIPE_WAIT, 1, 512, 512, 0, nullptr);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  pipe.child =
      ::CreateFileA(name.c_str(), (toChild ? GENERIC_READ : GENERIC_WRITE) | FILE_WRITE_ATTRIBUTES,
                    0, &inherit, OPEN_EXISTING, 0, nullptr);
  ::ConnectNamedPipe(pipe.parent, nullptr);
  DWORD mode =
      (message ? PIPE_READMODE_MESSAGE : PIPE_READMODE_BYTE) | (noWait ? PIPE_NOWAIT : PIPE_WAIT);
  if (pipe.parent == INVALID_HANDLE_VALUE || pipe.child == INVALID_HANDLE_VALUE ||
      ::SetNamedPipeHandleState(pipe.child, &mode, nullptr, nullptr) == 0) {
    std::printf("cannot build a pipe (error %lu)\n", static_cast<unsigned long>(::GetLastError()));
    std::exit(2);
  }
  return pipe;
}

void WriteBytes(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Fills the child's end of a no-wait pipe to the program until it takes no
// more; returns how many bytes it took.
std::size_t Fill(const Pipe& pipe) {
  std::size_t filled = 0;
  const std::string chunk(64, 'f');
  for (;;) {
    DWORD written = 0;
    if (::WriteFile(pipe.child, chunk.data(), 64, &written, nullptr) == 0 || written == 0) {
      return filled;
    }
    filled += written;
  }
}

// Everything left in the pipe until its writer has gone.
std::string Drain(HANDLE handle) {
  std::string bytes;
  char chunk[4096];
  DWORD count = 0;
  while (::ReadFile(handle, chunk, sizeof chunk, &count, nullptr) != 0) {
    bytes.append(chunk, count);
  }
  return bytes;
}

struct Run {
  std::string out;
  std::string err;
  DWORD exitCode = 0;
};

// How a case builds the program's standard handles.
struct Setup {
  std::string input;
  bool messageInput = false;
  bool noWaitInput = false;
  DWORD inputDelay = 0;  // ms after the start
  bool noWaitOutput = false;
  bool noWaitError = false;
  DWORD fullFor = 0;  // ms a no-wait output or error pipe stays full
};

Run RunSphere(const std::string& program, const Setup& setup) {
  const Pipe in = MakePipe(true, setup.messageInput, setup.noWaitInput);
  const Pipe out = MakePipe(false, false, setup.noWaitOutput);
  const Pipe err = MakePipe(false, false, setup.noWaitError);
  const std::size_t outFilled = setup.noWaitOutput ? Fill(out) : 0;
  const std::size_t errFilled = setup.noWaitError ? Fill(err) : 0;
  if (setup.inputDelay == 0) {
    WriteBytes(in.parent, setup.input);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.child;
  startup.hStdOutput = out.child;
  startup.hStdError = err.child;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + program + "\"";
  if (::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
    std::printf("cannot start %s (error %lu)\n", program.c_str(),
                static_cast<unsigned long>(::GetLastError()));
    std::exit(2);
  }
  ::CloseHandle(in.child);
  ::CloseHandle(out.child);
  ::CloseHandle(err.child);
  if (setup.inputDelay > 0) {
    ::Sleep(setup.inputDelay);
    WriteBytes(in.parent, setup.input);
  }
  if (setup.fullFor > 0) {
    ::Sleep(setup.fullFor);
  }
  Run run;
  // Output and error each fit their pipe, unless one was filled: that one is
  // read first.
  if (setup.noWaitError) {
    run.err = Drain(err.parent).substr(errFilled);
    run.out = Drain(out.parent).substr(outFilled);
  } else {
    run.out = Drain(out.parent).substr(outFilled);
    run.err = Drain(err.parent).substr(errFilled);
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(in.parent);
  ::CloseHandle(out.parent);
  ::CloseHandle(err.parent);
  return run;
}

// The program with a mailslot as its standard input, whose read time-out
// is `timeout` ms: the line of the radius comes as one message at once, the
// pause's line end as a second one only once the program has taken the
// first and some 300 ms more have passed, so that its next read runs out of
// time first (on a machine too busy for that the case still passes).
Run RunOnMailslot(const std::string& program, DWORD timeout) {
  static int serial = 0;
  const std::string name = "\\\\.\\mailslot\\sphere-e2e-" +
                           std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++);
  // Made inheritable afterwards: Wine's CreateMailslot leaves out the
  // security attributes' inheritance.
  const HANDLE slot = ::CreateMailslotA(name.c_str(), 0, timeout, nullptr);
  const HANDLE writer = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (slot == INVALID_HANDLE_VALUE || writer == INVALID_HANDLE_VALUE ||
      ::SetHandleInformation(slot, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
    std::printf("cannot build a mailslot (error %lu)\n",
                static_cast<unsigned long>(::GetLastError()));
    std::exit(2);
  }
  const Pipe out = MakePipe(false, false, false);
  const Pipe err = MakePipe(false, false, false);
  WriteBytes(writer, "5\r\n");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = slot;
  startup.hStdOutput = out.child;
  startup.hStdError = err.child;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + program + "\"";
  if (::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
    std::printf("cannot start %s (error %lu)\n", program.c_str(),
                static_cast<unsigned long>(::GetLastError()));
    std::exit(2);
  }
  ::CloseHandle(out.child);
  ::CloseHandle(err.child);
  // The first message taken (or the program ended), then the second.
  DWORD messages = 1;
  while (messages > 0 && ::WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
    ::GetMailslotInfo(slot, nullptr, nullptr, &messages, nullptr);
  }
  ::Sleep(300);
  WriteBytes(writer, "\r\n");
  Run run;
  run.out = Drain(out.parent);
  run.err = Drain(err.parent);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(writer);
  ::CloseHandle(slot);
  ::CloseHandle(out.parent);
  ::CloseHandle(err.parent);
  return run;
}

std::string ProgramBesideThis() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.erase(folder.find_last_of('\\') + 1);
  return folder + "sphere.exe";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : ProgramBesideThis();
  const sphere::support::KnownRun& worked = sphere::support::kKnownRuns[0];

  // One message of 133 bytes, the radius 100 behind 126 blanks: a read of
  // 128 takes its first part, up to "10".
  const sphere::support::KnownRun& hundred = sphere::support::KnownRunOf("100");
  const Run message =
      RunSphere(program, {.input = std::string(126, ' ') + hundred.Input(), .messageInput = true});
  ExpectBytes(message.out, hundred.Output(), "a message longer than the read");
  ExpectBytes(message.err, "", "a message longer than the read: no report");
  ExpectCode(message.exitCode, 0, "a message longer than the read");

  const Run lateInput =
      RunSphere(program, {.input = worked.Input(), .noWaitInput = true, .inputDelay = 500});
  ExpectBytes(lateInput.out, worked.Output(), "no-wait input, its data 500 ms late");
  ExpectBytes(lateInput.err, "", "no-wait input: no report");
  ExpectCode(lateInput.exitCode, 0, "no-wait input");

  const Run fullOutput =
      RunSphere(program, {.input = worked.Input(), .noWaitOutput = true, .fullFor = 500});
  ExpectBytes(fullOutput.out, worked.Output(), "no-wait output, full for 500 ms");
  ExpectBytes(fullOutput.err, "", "no-wait output: no report");
  ExpectCode(fullOutput.exitCode, 0, "no-wait output");

  // A mailslot's read that runs out of time is waited out, however short
  // the time-out.
  for (const DWORD timeout : {DWORD{0}, DWORD{100}}) {
    const std::string what = "mailslot input, read time-out " + std::to_string(timeout) + " ms";
    const Run slot = RunOnMailslot(program, timeout);
    ExpectBytes(slot.out, worked.Output(), what.c_str());
    ExpectBytes(slot.err, "", (what + ": no report").c_str());
    ExpectCode(slot.exitCode, 0, what.c_str());
  }

  // The report's address depends on the binary: it is taken from a run on
  // ordinary pipes, and the report on a full no-wait pipe must be the same.
  const Run reference = RunSphere(program, {.input = "abc\r\n"});
  const Run fullError =
      RunSphere(program, {.input = "abc\r\n", .noWaitError = true, .fullFor = 500});
  const std::string module = program.substr(program.find_last_of("\\/") + 1);
  const std::string reportStart = "Exception EInOutError in module " + module + " at ";
  ExpectBytes(reference.err.substr(0, reportStart.size()), reportStart,
              "the report on an ordinary pipe");
  ExpectBytes(fullError.err, reference.err, "the report on a no-wait error pipe, full for 500 ms");
  ExpectBytes(fullError.out, std::string(sphere::support::kPrompt), "no-wait error: the prompt");
  ExpectCode(fullError.exitCode, 1, "no-wait error");

  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
