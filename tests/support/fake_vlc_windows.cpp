/*
 * Ignores the settings folder and hands the VLC folder to another overload.
 */
#include "support/fake_vlc.h"
#include "windows/windows_support.h"

void UseMachineSettingsFolder(const TempFolder&) {}

void RegisterVlcFolder(const TempFolder&, const std::string& folder) {
  RegisterVlcFolder(folder, 64);
}
