/*
 * Starts the program: picks the working folder, reads the catalogue host, builds the window,
 * attaches the desktop's side and runs the message loop. The host is read before the window is
 * built, since the window receives the state that carries it.
 */
#include "app/startup.h"

#include <QTimer>
#include <memory>

#include "app/Unit1.h"
#include "settings/local_settings.h"
#include "settings/user_folders.h"

namespace app {

std::filesystem::path EnterUserFolders() {
  const settings::UserFolders folders = settings::MakeUserFolders();
  std::filesystem::current_path(folders.audio);
  return folders.settings;
}

int RunOndolin(QApplication& application, messages::MessageBoxes& messages,
               const StartupOptions& options, const DesktopPlace& desktop) {
  // Declared before the window, which refers to both state and endRequested, so that they outlive
  // it.
  ModuleState state;
  bool endRequested = false;
  std::unique_ptr<TForm1> window;
  try {
    const std::filesystem::path workingFolder =
        options.userFolders ? EnterUserFolders() : options.workingFolder;
    state.CatalogueHost = settings::ReadCatalogueHost(workingFolder);
    window = std::make_unique<TForm1>(FormEnvironment{state, messages,
                                                      [&endRequested] { endRequested = true; },
                                                      workingFolder, options.fixedFfmpegFolder});
  } catch (const std::exception& error) {
    // When construction throws, window stays empty, so the global pointer must not go on naming a
    // form that does not exist.
    Form1 = nullptr;
    messages.ShowError(messages::WithFinalPeriod(error.what()));
    return 0;
  } catch (...) {
    Form1 = nullptr;
    messages.ShowError({});
    return 0;
  }
  // Declared after window and so destroyed before it, while the window can still be told that its
  // listener goes.
  const std::unique_ptr<WindowListener> place = desktop ? desktop(*window) : nullptr;
  window->show();
  // The end request takes effect once the message loop runs.
  if (endRequested) QTimer::singleShot(0, &application, &QCoreApplication::quit);
  application.exec();
  return 0;
}

}  // namespace app
