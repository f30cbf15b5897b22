/*
 * Keeps VLC's machine settings in a file; both functions need the same folder for the setting to
 * be found.
 */
#include "support/environment.h"
#include "support/fake_vlc.h"

void UseMachineSettingsFolder(const TempFolder& configFolder) {
  SetVariable("XDG_CONFIG_DIRS", configFolder.Path().string());
}

void RegisterVlcFolder(const TempFolder& configFolder, const std::string& folder) {
  configFolder.Write("VideoLAN/VLC.conf", "[General]\nInstallDir=" + folder + "\n");
}
