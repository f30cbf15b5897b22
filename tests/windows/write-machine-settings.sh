#!/bin/sh
# Writes the machine-wide settings the registry tests read into the Wine prefix's
# HKEY_LOCAL_MACHINE, with Windows' own reg.exe. Usage: write-machine-settings.sh RUNNER
set -eu
runner=$1
root='HKLM\Software\OndolinTest'
reg() { "$runner" reg "$@" >/dev/null; }

reg delete "$root" /f /reg:64 2>/dev/null || true
reg delete "$root" /f /reg:32 2>/dev/null || true
reg add "$root\\String" /v InstallDir /t REG_SZ /d 'C:\Program Files\VideoLAN\VLC' /f /reg:64
reg add "$root\\Japanese" /v InstallDir /t REG_SZ /d 'D:\プログラム\VLC' /f /reg:64
reg add "$root\\Expandable" /v InstallDir /t REG_EXPAND_SZ /d '%ProgramFiles%\VideoLAN\VLC' /f /reg:64
reg add "$root\\Empty" /v InstallDir /t REG_SZ /d '' /f /reg:64
reg add "$root\\NoValue" /v Version /t REG_SZ /d '3.0.21' /f /reg:64
reg add "$root\\Number" /v InstallDir /t REG_DWORD /d 7 /f /reg:64
reg add "$root\\Only32" /v InstallDir /t REG_SZ /d 'C:\Program Files (x86)\VideoLAN\VLC' /f /reg:32
