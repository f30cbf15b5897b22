// The Linux build's catalogue service and fault server, started from a Windows test
// under Wine: what a Windows test sees of them over plain TCP, with no TLS of its
// own; the folders and files both sides name; their end with the test program.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "support/catalogue_service_process.h"
#include "support/fault_tls_server.h"
#include "support/poll_until.h"
#include "support/temp_folder.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

class LinuxServersTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock_), 0); }
  void TearDown() override { WSACleanup(); }

 private:
  WSADATA winsock_{};
};

// A socket connected to 127.0.0.1:port, or INVALID_SOCKET when nothing listens there.
SOCKET Connect(int port) {
  const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(client);
    return INVALID_SOCKET;
  }
  return client;
}

bool Listens(int port) {
  const SOCKET client = Connect(port);
  if (client == INVALID_SOCKET) return false;
  closesocket(client);
  return true;
}

// Sends request and reads the answer until end appears in it or the server closes
// the connection.
std::string Exchange(SOCKET server, const std::string& request, std::string_view end = {}) {
  send(server, request.data(), static_cast<int>(request.size()), 0);
  std::string answer;
  char bytes[4096];
  for (int got; (end.empty() || answer.find(end) == std::string::npos) &&
                (got = recv(server, bytes, sizeof bytes, 0)) > 0;) {
    answer.append(bytes, static_cast<size_t>(got));
  }
  return answer;
}

// The data folder and the request log that the service uses are the test's: the
// service serves the streams folder linked into the first and logs into the second.
TEST_F(LinuxServersTest, TheServiceServesTheTestsStreamsAndLogsTheRequest) {
  TempFolder streams;
  streams.Write("tone/index.m3u8", "#EXTM3U\n");
  const CatalogueServiceProcess service(streams.Path());
  const SOCKET client = Connect(service.StreamPort());
  ASSERT_NE(client, INVALID_SOCKET);
  const std::string answer = Exchange(
      client,
      "GET /streams/tone/index.m3u8 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  closesocket(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n#EXTM3U\n")) << answer;
  ASSERT_TRUE(PollUntil([&] { return !service.RequestLog().empty(); }));
  EXPECT_NE(service.RequestLog().front().find("\"/streams/tone/index.m3u8\""), std::string::npos)
      << service.RequestLog().front();
}

// The test reads the system's table of connections through Wine's drive Z:.
TEST_F(LinuxServersTest, TheServiceTellsWhetherItKeepsAConnection) {
  const CatalogueServiceProcess service;
  const SOCKET client = Connect(service.Port());
  ASSERT_NE(client, INVALID_SOCKET);
  sockaddr_in own{};
  int size = sizeof own;
  ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&own), &size), 0);
  const int clientPort = ntohs(own.sin_port);
  EXPECT_TRUE(PollUntil([&] { return service.KeepsConnectionFrom(clientPort); }));
  closesocket(client);
  EXPECT_TRUE(PollUntil([&] { return !service.KeepsConnectionFrom(clientPort); }));
}

// What the test hands libcurl as its certificate authority.
TEST_F(LinuxServersTest, TheCaFileOpensFromWindows) {
  EXPECT_TRUE(ReadFile(platform::PathFromUtf8(CatalogueServiceProcess::CaFile()))
                  .starts_with("-----BEGIN CERTIFICATE-----"))
      << CatalogueServiceProcess::CaFile();
}

TEST_F(LinuxServersTest, TheFaultServerListensAndItsProxyLogsTheTunnelInTheTestsFile) {
  TempFolder folder;
  const fs::path log = folder.Path() / "proxy.log";
  const CatalogueServiceProcess service;
  const FaultTlsServer servers(platform::PathToUtf8(log));
  for (const char* listener : {"good", "expired", "wrong_host", "self_signed", "not_for_servers",
                               "tls1_1", "silent", "proxy"}) {
    EXPECT_TRUE(Listens(servers.Port(listener))) << listener;
  }
  const SOCKET proxy = Connect(servers.Port("proxy"));
  ASSERT_NE(proxy, INVALID_SOCKET);
  const std::string request = "CONNECT " + service.Host() + " HTTP/1.1\r\n\r\n";
  EXPECT_EQ(Exchange(proxy, request, "\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
  closesocket(proxy);
  EXPECT_EQ(ReadFile(log), "CONNECT " + service.Host() + "\n");
}

TEST_F(LinuxServersTest, TheServersAreGoneWhenTheirObjectsAre) {
  int servicePort = 0;
  int faultPort = 0;
  {
    const CatalogueServiceProcess service;
    const FaultTlsServer servers;
    servicePort = service.Port();
    faultPort = servers.Port("good");
    ASSERT_TRUE(Listens(servicePort));
    ASSERT_TRUE(Listens(faultPort));
  }
  EXPECT_FALSE(Listens(servicePort));
  EXPECT_FALSE(Listens(faultPort));
}

TEST_F(LinuxServersTest, TheServersEndWithATestProgramThatIsKilled) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE output = nullptr;
  HANDLE holderOutput = nullptr;
  ASSERT_TRUE(CreatePipe(&output, &holderOutput, &inheritable, 0));
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = holderOutput;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring commandLine =
      L"\"" + (ProgramFolder() / L"linux_servers_holder.exe").wstring() + L"\"";
  PROCESS_INFORMATION holder{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &holder));
  CloseHandle(holderOutput);
  std::string line;
  char byte = 0;
  DWORD got = 0;
  while (ReadFile(output, &byte, 1, &got, nullptr) && got == 1 && byte != '\n') line += byte;
  CloseHandle(output);
  int servicePort = 0;
  int faultPort = 0;
  const bool started = std::sscanf(line.c_str(), "%d %d", &servicePort, &faultPort) == 2 &&
                       Listens(servicePort) && Listens(faultPort);

  TerminateProcess(holder.hProcess, 1);
  WaitForSingleObject(holder.hProcess, INFINITE);
  CloseHandle(holder.hThread);
  CloseHandle(holder.hProcess);
  ASSERT_TRUE(started) << line;
  EXPECT_TRUE(PollUntil([&] { return !Listens(servicePort) && !Listens(faultPort); }));
}

}  // namespace
