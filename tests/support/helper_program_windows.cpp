// Under Wine: CreateProcessW starts a Linux program, but gives back no process
// handle to wait on or end. Its standard input and output, though, may be a
// socket (a pipe's end reaches it as /dev/null): run_until_input_ends.py ends the
// program when the socket's far end, held here, closes, and the socket ends once
// the program is gone.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <stdexcept>
#include <utility>

#include "platform/code_page.h"
#include "platform/modules.h"
#include "playback/program_arguments.h"
#include "support/helper_program.h"
#include "windows/windows_support.h"

namespace fs = std::filesystem;

namespace {

// Wine's own conversions between its paths and Linux paths, which only Wine's
// kernel32 has. Each result is freed with HeapFree.
template <class Conversion>
Conversion WineConversion(const char* name) {
  const auto conversion =
      reinterpret_cast<Conversion>(platform::ModuleSymbol(platform::LoadModule("kernel32"), name));
  if (conversion == nullptr) {
    throw std::runtime_error(std::string(name) +
                             " is missing: the tests start Linux programs only under Wine");
  }
  return conversion;
}

// A connected pair of loopback sockets, neither of which a started Windows program
// inherits (one that did would keep the far end open).
std::pair<SOCKET, SOCKET> ConnectedSockets() {
  const auto open = [] {
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  };
  const SOCKET listener = open();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  const SOCKET ours = open();
  const bool connected =
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
      connect(ours, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const SOCKET theirs = connected ? accept(listener, nullptr, nullptr) : INVALID_SOCKET;
  closesocket(listener);
  if (theirs == INVALID_SOCKET) {
    closesocket(ours);
    throw std::runtime_error("cannot connect two loopback sockets");
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(theirs), HANDLE_FLAG_INHERIT, 0);
  return {ours, theirs};
}

}  // namespace

HelperProgram::HelperProgram(const std::vector<std::string>& command) {
  WSADATA winsock{};
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) throw std::runtime_error("WSAStartup failed");
  const auto [ours, theirs] = ConnectedSockets();
  input_ = output_ = static_cast<long long>(ours);

  std::vector<std::string> arguments = {ONDOLIN_PYTHON, ONDOLIN_RUN_UNTIL_INPUT_ENDS};
  arguments.insert(arguments.end(), command.begin(), command.end());
  std::wstring commandLine = Wide(playback::JoinArguments(arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = reinterpret_cast<HANDLE>(theirs);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);  // Wine leaves the program Wine's own
  PROCESS_INFORMATION process{};
  // No CREATE_NO_WINDOW: Wine would give the program /dev/null for its input and
  // output. The handles it gives back are none.
  const bool started =
      CreateProcessW(LocalPath(ONDOLIN_PYTHON).c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                     0, nullptr, nullptr, &startup, &process);
  closesocket(theirs);
  const std::optional<std::string> pid = started ? ReadLine() : std::nullopt;
  if (!pid) {
    closesocket(ours);
    WSACleanup();
    throw std::runtime_error("cannot start " + command.front() + " under Wine");
  }
  pid_ = std::stoi(*pid);
}

HelperProgram::~HelperProgram() {
  const SOCKET ours = static_cast<SOCKET>(output_);
  shutdown(ours, SD_SEND);  // the program's input ends
  char bytes[4096];
  while (recv(ours, bytes, sizeof bytes, 0) > 0) {
  }
  closesocket(ours);
  WSACleanup();
}

long long HelperProgram::ReadOutput(char* bytes, size_t size) {
  return recv(static_cast<SOCKET>(output_), bytes, static_cast<int>(size), 0);
}

std::string LinuxPath(const fs::path& path) {
  static const auto toLinux =
      WineConversion<char*(CDECL*)(const wchar_t*)>("wine_get_unix_file_name");
  char* const converted = toLinux(path.c_str());
  if (converted == nullptr) {
    throw std::runtime_error("no Linux path for " + platform::PathToUtf8(path));
  }
  std::string result = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return result;
}

fs::path LocalPath(const std::string& linuxPath) {
  static const auto fromLinux =
      WineConversion<wchar_t*(CDECL*)(const char*)>("wine_get_dos_file_name");
  wchar_t* const converted = fromLinux(linuxPath.c_str());
  if (converted == nullptr) throw std::runtime_error("no Windows path for " + linuxPath);
  fs::path result = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return result;
}

namespace {

// Runs a Linux program to its end.
void RunToEnd(const std::vector<std::string>& command) {
  HelperProgram program(command);
  while (program.ReadLine()) {
  }
}

}  // namespace

FolderLink::FolderLink(const fs::path& folder, fs::path link) : link_(std::move(link)) {
  RunToEnd({"/bin/ln", "-s", LinuxPath(folder), LinuxPath(link_)});
  if (!fs::is_directory(link_)) throw std::runtime_error("cannot link " + LinuxPath(link_));
}

FolderLink::~FolderLink() { RunToEnd({"/bin/rm", LinuxPath(link_)}); }
