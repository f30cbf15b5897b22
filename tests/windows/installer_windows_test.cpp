// The installer (scripts/package-windows.sh) as a listener meets it, run silently
// in a Wine prefix of its own (scripts/test-installer.sh): what it puts where, the
// Start-menu entry and the program it starts in the user's folders against the
// demo catalogue, the daily task, and what the uninstaller removes and leaves.
// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <taskschd.h>
#include <wrl/client.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "support/catalogue_service_process.h"
#include "support/demo_service.h"
#include "support/environment.h"
#include "support/fake_vlc.h"
#include "support/helper_program.h"
#include "support/poll_until.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;
using Microsoft::WRL::ComPtr;
using namespace std::chrono_literals;

constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ondolin";
constexpr const wchar_t* kTaskName = L"Ondolin daily recording";

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  EXPECT_EQ(SHGetKnownFolderPath(id, 0, nullptr, &path), S_OK);
  fs::path folder = path != nullptr ? fs::path(path) : fs::path();
  CoTaskMemFree(path);
  return folder;
}

fs::path InstallFolder() { return KnownFolder(FOLDERID_ProgramFiles) / L"Ondolin"; }
fs::path StartMenuEntry() { return KnownFolder(FOLDERID_CommonPrograms) / L"Ondolin.lnk"; }

// The environment block of this process with PATH holding Windows' own folders
// alone, as Explorer starts programs: the build's DLL folders are not there.
std::wstring EnvironmentWithSystemPath() {
  std::wstring block;
  wchar_t* const all = GetEnvironmentStringsW();
  for (const wchar_t* entry = all; *entry != L'\0'; entry += wcslen(entry) + 1) {
    if (_wcsnicmp(entry, L"PATH=", 5) != 0) block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(all);
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  block.append(L"PATH=").append(windows).append(L"\\system32;").append(windows);
  block.push_back(L'\0');
  return block;
}

// Starts program with the arguments (a command line's rest) in folder, or the current
// one; killed, if it still runs, when this goes.
class Started {
 public:
  Started(const fs::path& program, const std::wstring& arguments, const fs::path& folder = {}) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    std::wstring environment = EnvironmentWithSystemPath();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(),
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
    }
  }
  ~Started() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // The exit code once it ends within the time; none while it runs or when it never started.
  std::optional<DWORD> Wait(DWORD milliseconds = 60000) const {
    DWORD code = 0;
    if (process_ == nullptr || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_, &code)) {
      return std::nullopt;
    }
    return code;
  }

 private:
  HANDLE process_ = nullptr;
};

std::optional<std::wstring> UninstallValue(const wchar_t* name) {
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                   nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

// What a shortcut holds, read through the shell's own IShellLink.
struct Shortcut {
  std::wstring target;
  std::wstring arguments;
  std::wstring icon;
  int iconIndex = -1;
};

std::optional<Shortcut> ReadShortcut(const fs::path& file) {
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> persisted;
  if (FAILED(
          CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
      FAILED(link.As(&persisted)) || FAILED(persisted->Load(file.c_str(), STGM_READ))) {
    return std::nullopt;
  }
  Shortcut read;
  wchar_t text[MAX_PATH * 2];
  if (SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, 0))) read.target = text;
  if (SUCCEEDED(link->GetArguments(text, MAX_PATH * 2))) read.arguments = text;
  if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &read.iconIndex))) read.icon = text;
  return read;
}

// A BSTR, freed when it goes.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }
  BSTR* Out() { return &text_; }
  std::wstring Text() const { return text_ != nullptr ? text_ : L""; }

 private:
  BSTR text_ = nullptr;
};

// Whether the Task Scheduler holds the daily task, and whether that runs a missed
// start when it can; none when it holds no such task.
std::optional<bool> DailyTaskStartsWhenAvailable() {
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> root;
  ComPtr<IRegisteredTask> registered;
  ComPtr<ITaskDefinition> definition;
  ComPtr<ITaskSettings> settings;
  VARIANT_BOOL whenAvailable = VARIANT_FALSE;
  if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&service))) ||
      FAILED(service->Connect({}, {}, {}, {})) || FAILED(service->GetFolder(Bstr(L"\\"), &root)) ||
      FAILED(root->GetTask(Bstr(kTaskName), &registered)) ||
      FAILED(registered->get_Definition(&definition)) ||
      FAILED(definition->get_Settings(&settings)) ||
      FAILED(settings->get_StartWhenAvailable(&whenAvailable))) {
    return std::nullopt;
  }
  return whenAvailable == VARIANT_TRUE;
}

// A UTF-16 LE text with its byte order mark, in UTF-8; none without the mark.
std::optional<std::string> FromUtf16File(const std::string& bytes) {
  if (!bytes.starts_with("\xFF\xFE")) return std::nullopt;
  return Utf8(std::wstring_view(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                                (bytes.size() - 2) / sizeof(wchar_t)));
}

class InstallerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

  // Runs the installer silently with the switches and waits for it.
  static void Install(const std::wstring& switches = L"") {
    const Started setup(fs::path(ONDOLIN_SETUP), L"/S " + switches);
    ASSERT_EQ(setup.Wait(), std::optional<DWORD>(0));
    ASSERT_TRUE(fs::exists(InstallFolder() / L"uninstall.exe"));
  }
  // Runs the uninstaller as the registration says, silently. It copies itself away
  // and goes on from there, so its end is the program folder's.
  static void Uninstall() {
    const std::optional<std::wstring> quiet = UninstallValue(L"QuietUninstallString");
    ASSERT_TRUE(quiet);
    const fs::path program = InstallFolder() / L"uninstall.exe";
    ASSERT_EQ(*quiet, L"\"" + program.wstring() + L"\" /S");
    const Started uninstaller(program, L"/S");
    ASSERT_EQ(uninstaller.Wait(), std::optional<DWORD>(0));
    EXPECT_TRUE(PollUntil([] { return !fs::exists(InstallFolder()); }, 30s));
  }
  void TearDown() override {
    if (fs::exists(InstallFolder() / L"uninstall.exe")) Uninstall();
  }
};

TEST_F(InstallerTest, PutsTheProgramsWithWhatTheyLoadAndTheLicencesInProgramFiles) {
  Install();
  const char* const files[] = {"ondolin.exe",
                               "ondolin-record.exe",
                               "feed.png",
                               "qt.conf",
                               "README.md",
                               "LICENSE.txt",
                               "Qt6Core.dll",
                               "Qt6Gui.dll",
                               "Qt6Widgets.dll",
                               "platforms/qwindows.dll",
                               "libcurl.dll",
                               "libpcre2-8.dll",
                               "zlib1.dll",
                               "libstdc++-6.dll",
                               "libgcc_s_seh-1.dll",
                               "libwinpthread-1.dll",
                               "licences/Qt.txt",
                               "licences/LGPL-3.txt",
                               "licences/GPL-3.txt",
                               "licences/curl.txt",
                               "licences/PCRE2.txt",
                               "licences/zlib.txt",
                               "licences/GCC-runtime.txt",
                               "licences/winpthreads.txt"};
  for (const char* file : files) {
    EXPECT_TRUE(fs::is_regular_file(InstallFolder() / fs::path(file).make_preferred())) << file;
  }
  EXPECT_FALSE(fs::is_empty(InstallFolder() / L"styles"));
  EXPECT_FALSE(fs::exists(InstallFolder() / L"daily-recording-task.xml"));
  EXPECT_FALSE(DailyTaskStartsWhenAvailable());
}

TEST_F(InstallerTest, RegistersTheUninstallerUnderAppsAndFeatures) {
  Install();
  const std::wstring folder = InstallFolder().wstring();
  const std::pair<const wchar_t*, std::wstring> values[] = {
      {L"DisplayName", L"Ondolin"},
      {L"DisplayVersion", Wide(ONDOLIN_VERSION)},
      {L"Publisher", L"The Ondolin authors"},
      {L"DisplayIcon", folder + L"\\ondolin.exe,0"},
      {L"UninstallString", L"\"" + folder + L"\\uninstall.exe\""},
  };
  for (const auto& [name, value] : values) {
    EXPECT_EQ(UninstallValue(name), std::optional<std::wstring>(value)) << Utf8(name);
  }
}

// The program's own icon and version, which Explorer and the entry show.
TEST_F(InstallerTest, TheProgramCarriesItsIconAndVersion) {
  Install();
  const fs::path program = InstallFolder() / L"ondolin.exe";
  HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)),
            nullptr);  // RT_GROUP_ICON
  FreeLibrary(image);
  std::vector<char> info(GetFileVersionInfoSizeW(program.c_str(), nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(
      GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  wchar_t* version = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductVersion",
                             reinterpret_cast<void**>(&version), &length));
  EXPECT_EQ(std::wstring(version), Wide(ONDOLIN_VERSION));
}

// Started as the entry starts it, with Windows' own PATH, the program makes the
// user's folders; with keys.txt there, its first keyword finds the demo's single
// match, which opens, and its last episode plays through the registered VLC.
TEST_F(InstallerTest, TheStartMenuEntryStartsTheProgramInTheUsersFolders) {
  Install();
  const std::optional<Shortcut> entry = ReadShortcut(StartMenuEntry());
  ASSERT_TRUE(entry);
  const fs::path program = InstallFolder() / L"ondolin.exe";
  EXPECT_EQ(entry->target, program.wstring());
  EXPECT_EQ(entry->arguments, L"--user-folders");
  EXPECT_EQ(entry->icon, program.wstring());
  EXPECT_EQ(entry->iconIndex, 0);

  const fs::path settings = KnownFolder(FOLDERID_RoamingAppData) / L"Ondolin";
  const fs::path recordings = KnownFolder(FOLDERID_Music) / L"Ondolin";
  fs::remove_all(settings);
  fs::remove_all(recordings);
  {
    const Started first(entry->target, entry->arguments);
    EXPECT_TRUE(
        PollUntil([&] { return fs::is_directory(settings) && fs::is_directory(recordings); }, 60s));
  }

  const CatalogueServiceProcess service;
  const fs::path demo = LocalPath(ONDOLIN_DEMO_DIR);
  fs::copy(demo / L"new_arrivals.json", service.Data().Path());
  fs::copy(demo / L"series", service.Data().Path() / L"series");
  std::ofstream(settings / L"keys.txt", std::ios::binary) << "星空カフェ\r\nジャズ\r\n";
  std::ofstream(settings / L"cataloguehost.txt", std::ios::binary) << service.Host() << "\r\n";
  SetVariable("SSL_CERT_FILE", CatalogueServiceProcess::CaFile());
  RegisterVlcFolder(FakeVlcFolder("full"), 64);  // the prefix is the run's own
  const FakeVlcLog log;
  const Started second(entry->target, entry->arguments);
  ASSERT_TRUE(PollUntil(
      [&] {
        const auto calls = log.Calls();
        return std::find(calls.begin(), calls.end(), "libvlc_media_player_play player1") !=
               calls.end();
      },
      60s));
  // The series' last episode, as the demo lists it.
  const std::string episodes = ReadFile(demo / L"series" / L"105E051_51.json");
  const size_t last = episodes.rfind("\"stream_url\": \"") + 15;
  const std::string stream = episodes.substr(last, episodes.find('"', last) - last);
  const auto calls = log.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "libvlc_new 0 null -> instance1");
  EXPECT_TRUE(calls[1].starts_with("libvlc_media_new_location instance1 ")) << calls[1];
  EXPECT_TRUE(calls[1].ends_with(stream + " -> media1")) << calls[1] << " / " << stream;
  const std::vector<std::string> requests = service.RequestLog();
  for (const char* document : {"new_arrivals", "105E051"}) {
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const std::string& request) {
      return request.find(document) != std::string::npos;
    })) << document;
  }
}

TEST_F(InstallerTest, UninstallingRemovesTheProgramAndItsEntryAndLeavesTheUsersFiles) {
  Install();
  const fs::path keys = KnownFolder(FOLDERID_RoamingAppData) / L"Ondolin" / L"keys.txt";
  const fs::path recording = KnownFolder(FOLDERID_Music) / L"Ondolin" / L"星空カフェ 第1回.m4a";
  for (const fs::path& file : {keys, recording}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "kept";
  }
  ASSERT_TRUE(fs::exists(StartMenuEntry()));
  Uninstall();
  EXPECT_FALSE(fs::exists(InstallFolder()));
  EXPECT_FALSE(fs::exists(StartMenuEntry()));
  EXPECT_FALSE(UninstallValue(L"DisplayName"));
  for (const fs::path& file : {keys, recording}) EXPECT_EQ(ReadFile(file), "kept");
}

// The switch makes the task from its XML, with its settings; the uninstaller removes it.
TEST_F(InstallerTest, TheTaskSwitchMakesTheDailyTaskThatTheUninstallerRemoves) {
  Install(L"/TASK=1");
  EXPECT_EQ(DailyTaskStartsWhenAvailable(), std::optional<bool>(true));
  // Wine's Task Scheduler keeps neither the trigger nor the action of a definition
  // (it stores the definition again without them): those are read from the XML that
  // the installer handed to schtasks.
  const std::optional<std::string> xml =
      FromUtf16File(ReadFile(InstallFolder() / L"daily-recording-task.xml"));
  ASSERT_TRUE(xml) << "UTF-16 with its byte order mark, as its declaration says";
  const std::string program = Utf8((InstallFolder() / L"ondolin-record.exe").wstring());
  for (const std::string& line :
       {std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"),
        std::string("<StartBoundary>2026-01-01T06:00:00</StartBoundary>"),
        std::string("<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"),
        std::string("<StartWhenAvailable>true</StartWhenAvailable>"),
        "<Command>\"" + program + "\"</Command>",
        std::string("<Arguments>record --user-folders</Arguments>")}) {
    EXPECT_NE(xml->find(line), std::string::npos) << line << " in\n" << *xml;
  }
  Uninstall();
  EXPECT_FALSE(DailyTaskStartsWhenAvailable());
}

// The task's command, run as the task runs it (Wine's scheduler runs no task): with
// the user's keys.txt, cataloguehost.txt and ffmpegdir.txt, the installed recorder
// records the keyword's series into the Music folder's Ondolin, keeps it only
// once it has verified it, and remembers it in the local application data.
TEST_F(InstallerTest, TheDailyTasksCommandRecordsIntoTheUsersFolders) {
  Install(L"/TASK=1");
  const DemoCatalogueService demo;
  const fs::path settings = KnownFolder(FOLDERID_RoamingAppData) / L"Ondolin";
  const fs::path recordings = KnownFolder(FOLDERID_Music) / L"Ondolin";
  const fs::path data = KnownFolder(FOLDERID_LocalAppData) / L"Ondolin";
  for (const fs::path& folder : {settings, recordings, data}) fs::remove_all(folder);
  fs::create_directories(settings);
  std::ofstream(settings / L"keys.txt", std::ios::binary) << "^Short Test Clips$\r\n";
  std::ofstream(settings / L"cataloguehost.txt", std::ios::binary)
      << demo.Service().Host() << "\r\n";
  std::ofstream(settings / L"ffmpegdir.txt", std::ios::binary)
      << platform::PathToUtf8(LocalPath(ONDOLIN_WINDOWS_TOOLS_DIR)) << "\r\n";
  SetVariable("SSL_CERT_FILE", CatalogueServiceProcess::CaFile());

  const Started task(InstallFolder() / L"ondolin-record.exe", L"record --user-folders");
  ASSERT_EQ(task.Wait(180000), std::optional<DWORD>(0));
  const fs::path recording = recordings / platform::PathFromUtf8("Short Test Clips 第3回.m4a");
  ASSERT_TRUE(fs::exists(recording));
  EXPECT_GT(fs::file_size(recording), 0u);
  const std::string history = ReadFile(data / L"history.jsonl");
  EXPECT_NE(history.find("Short Test Clips"), std::string::npos) << history;
  for (const fs::path& folder : {settings, recordings, data}) fs::remove_all(folder);
}

}  // namespace
