// Started by the tests of requests to end a run: sends a console control event on
// the console of another process, as a key typed there would.
//   console_event PROCESS c|break GROUP
// GROUP 0 is every process of that console. Exit code 0 when the event was sent, 1
// when that console cannot be joined, 2 when the event cannot be sent.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  const DWORD process = std::stoul(argv[1]);
  const DWORD event = std::string(argv[2]) == "break" ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
  const DWORD group = std::stoul(argv[3]);
  FreeConsole();
  if (!AttachConsole(process)) return 1;
  SetConsoleCtrlHandler(nullptr, TRUE);  // this program is not the one to end
  return GenerateConsoleCtrlEvent(event, group) ? 0 : 2;
}
