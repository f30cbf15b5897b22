#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "platform/program_output.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long a program may take to end after a request passed on to it (ffmpeg may not
// notice one while a read of its stalled stream blocks) before it is killed.
constexpr std::chrono::seconds kGraceAfterSignal{2};
// How long the handler of the console's closing, the log-off or the shut-down holds
// this process for the program: its grace and the kill. The system ends a process
// whose handler has not returned some five seconds later.
constexpr std::chrono::milliseconds kHoldOnClosing = kGraceAfterSignal + std::chrono::seconds(1);
// The exit code of a program this side kills.
constexpr UINT kKilledExitCode = 1;

// Events that live as long as the process: the console's control handler runs on a
// thread of its own and may still use them after a run is over.
struct RunEvents {
  HANDLE request = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a request came in
  HANDLE ended = CreateEventW(nullptr, TRUE, TRUE, nullptr);      // no program runs
};
const RunEvents& Events() {
  static const RunEvents events;
  return events;
}

// The process group of the program running now (its process id), and the request to
// end this process that came in while it ran (or before its start was known), as
// the signal that stands for it on Linux, which the handler passes on.
std::atomic<DWORD> runningGroup{0};
std::atomic<int> received{0};

BOOL WINAPI PassOn(DWORD event) {
  received = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  // ffmpeg ends as for SIGTERM on a Ctrl+Break, the one event that reaches a process
  // group of its own on this console.
  if (const DWORD group = runningGroup) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, group);
  SetEvent(Events().request);
  // The system ends this process as soon as the handler returns from the console's
  // closing, the log-off or the shut-down: not before the program has ended.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    WaitForSingleObject(Events().ended, static_cast<DWORD>(kHoldOnClosing.count()));
  }
  return TRUE;
}

// Passes requests to end this process on to the program from construction to
// destruction.
class RequestsPassedOn {
 public:
  RequestsPassedOn() {
    received = 0;
    ResetEvent(Events().request);  // left from a request at the end of an earlier run
    ResetEvent(Events().ended);
    SetConsoleCtrlHandler(PassOn, TRUE);
  }
  ~RequestsPassedOn() {
    runningGroup = 0;
    SetEvent(Events().ended);
    SetConsoleCtrlHandler(PassOn, FALSE);
  }
  RequestsPassedOn(const RequestsPassedOn&) = delete;
  RequestsPassedOn& operator=(const RequestsPassedOn&) = delete;
};

// A handle closed when the object goes; none for a failed call's null or invalid one.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    return *this;
  }
  ~Handle() { Close(); }
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Close() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// This end of a pipe from the program, read without blocking: a read is started,
// and its event says when it has finished.
class PipeReader {
 public:
  PipeReader() { overlapped_.hEvent = event_.Get(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Makes the pipe and gives the program's end, which its child inherits.
  Handle Open() {
    static std::atomic<unsigned> count{0};
    const std::wstring name = L"\\\\.\\pipe\\ondolin-output-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++count);
    pipe_ = Handle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, sizeof buffer_, 0, nullptr));
    if (!pipe_ || !event_) return Handle();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr));
  }

  bool IsOpen() const { return static_cast<bool>(pipe_); }
  HANDLE Event() const { return event_.Get(); }

  // Starts the next read; closes this end when the program has closed its own.
  void Start() {
    if (!ReadFile(pipe_.Get(), buffer_, sizeof buffer_, nullptr, &overlapped_) &&
        GetLastError() != ERROR_IO_PENDING) {
      pipe_.Close();
    }
  }

  // What the finished read gave; none once the program has closed its end.
  std::optional<std::string_view> Finish() {
    DWORD count = 0;
    if (!GetOverlappedResult(pipe_.Get(), &overlapped_, &count, FALSE)) {
      pipe_.Close();
      return std::nullopt;
    }
    return std::string_view(buffer_, count);
  }

 private:
  Handle pipe_;
  Handle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped_{};
  char buffer_[4096];
};

// The quoted program file, then the parameter text: the program's own C runtime
// splits it again.
std::wstring CommandLine(const std::wstring& file, const ProgramStart& start) {
  return L"\"" + file + L"\" " + WideFromUtf8(start.parameterText);
}

bool HasConsole() {
  DWORD process = 0;
  return GetConsoleProcessList(&process, 1) != 0;
}

// The job that the program and the processes it starts belong to: closing its last
// handle, which this process holds alone, kills them, however this process ends.
Handle MakeJob() {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job || !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
    return Handle();
  }
  return job;
}

// Starts the program suspended, with standard input on NUL and the two pipes'
// program ends, which are the only handles it inherits, in a process group of its
// own on this console (on a console of its own without a window when this process
// has none).
std::optional<PROCESS_INFORMATION> StartSuspended(const ProgramStart& start, HANDLE output,
                                                  HANDLE error) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr));
  if (!input) return std::nullopt;
  HANDLE inheritedHandles[] = {input.Get(), output, error};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributeSpace(size);
  const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeSpace.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return std::nullopt;
  std::optional<PROCESS_INFORMATION> process;
  if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritedHandles,
                                sizeof inheritedHandles, nullptr, nullptr)) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = input.Get();
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = attributes;
    const std::wstring file = WideFromUtf8(start.program + std::string(ProgramFileEnding()));
    std::wstring commandLine = CommandLine(file, start);
    const DWORD flags = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT |
                        (HasConsole() ? 0 : CREATE_NO_WINDOW);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                       nullptr, &startup.StartupInfo, &started)) {
      process = started;
    }
  }
  DeleteProcThreadAttributeList(attributes);
  return process;
}

// Reads the program's output and error output until both end, handing each piece of
// output to onOutput and keeping the last kErrorOutputLimit bytes of the errors.
// When silenceLimit passes without output, kills the job and gives true.
bool ReadAll(PipeReader& output, PipeReader& error, HANDLE job,
             std::optional<std::chrono::milliseconds> silenceLimit,
             const std::function<void(std::string_view)>& onOutput, std::string& errors) {
  bool silent = false;
  bool killed = false;
  output.Start();
  error.Start();
  auto lastOutput = Clock::now();
  std::optional<Clock::time_point> graceEnd;  // once a request has been passed on
  while (output.IsOpen() || error.IsOpen()) {
    if (received != 0 && !graceEnd) graceEnd = Clock::now() + kGraceAfterSignal;
    std::optional<Clock::time_point> deadline;
    if (silenceLimit && !killed && output.IsOpen()) deadline = lastOutput + *silenceLimit;
    if (graceEnd && !killed && (!deadline || *graceEnd < *deadline)) deadline = graceEnd;
    DWORD timeout = INFINITE;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<DWORD>(std::max<long long>(left.count(), 0));
    }
    PipeReader* readers[2] = {};
    HANDLE waited[3] = {};
    DWORD count = 0;
    for (PipeReader* reader : {&output, &error}) {
      if (!reader->IsOpen()) continue;
      readers[count] = reader;
      waited[count++] = reader->Event();
    }
    waited[count] = Events().request;
    const DWORD ready = WaitForMultipleObjects(count + 1, waited, FALSE, timeout);
    if (ready == WAIT_FAILED) return silent;
    if (ready == WAIT_TIMEOUT) {
      TerminateJobObject(job, kKilledExitCode);
      killed = true;
      silent = deadline != graceEnd;
      continue;
    }
    if (ready >= WAIT_OBJECT_0 + count) continue;  // a request: its grace starts above
    PipeReader& reader = *readers[ready - WAIT_OBJECT_0];
    const std::optional<std::string_view> piece = reader.Finish();
    if (!piece) continue;
    if (&reader == &output && !piece->empty()) {
      lastOutput = Clock::now();
      onOutput(*piece);
    } else if (&reader == &error) {
      errors += *piece;
      if (errors.size() > kErrorOutputLimit) errors.erase(0, errors.size() - kErrorOutputLimit);
    }
    reader.Start();
  }
  return silent;
}

// Runs the started program to its end, in the job, and reads its exit code.
void RunStarted(const PROCESS_INFORMATION& started, HANDLE job, PipeReader& output,
                PipeReader& error, std::optional<std::chrono::milliseconds> silenceLimit,
                const std::function<void(std::string_view)>& onOutput, ProgramEnd& end) {
  const Handle process(started.hProcess), thread(started.hThread);
  if (!AssignProcessToJobObject(job, process.Get())) {
    TerminateProcess(process.Get(), kKilledExitCode);
    return;
  }
  // Not before it runs: a console control event starts a thread in the process.
  ResumeThread(thread.Get());
  runningGroup = started.dwProcessId;
  if (received != 0) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, started.dwProcessId);
  end.silent = ReadAll(output, error, job, silenceLimit, onOutput, end.errorOutput);
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process.Get(), &exitCode)) end.exitCode = static_cast<int>(exitCode);
}

}  // namespace

ProgramEnd RunProgramReadingOutput(const ProgramStart& start,
                                   const std::function<void(std::string_view)>& onOutput,
                                   std::optional<std::chrono::milliseconds> silenceLimit) {
  PipeReader output, error;
  Handle outputEnd = output.Open();
  Handle errorEnd = error.Open();
  const Handle job = MakeJob();
  if (!outputEnd || !errorEnd || !job) return {};
  ProgramEnd end;
  const RequestsPassedOn passedOn;
  const auto started = StartSuspended(start, outputEnd.Get(), errorEnd.Get());
  outputEnd.Close(), errorEnd.Close();  // the pipes end when the program's ends close
  if (started) RunStarted(*started, job.Get(), output, error, silenceLimit, onOutput, end);
  end.passedOn = received;
  return end;
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace platform
