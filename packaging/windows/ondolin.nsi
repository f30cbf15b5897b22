; The Windows installer of Ondolin, made by scripts/package-windows.sh, which
; defines VERSION, STAGE (the folder of everything installed), UNINSTALL_LIST
; (the Delete and RMDir lines of those files), ICON and OUTFILE.
;
; Per machine, into Program Files, with a Start-menu entry for all users. The
; daily recording task is a choice, off unless chosen or /TASK=1 is given.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true
; The name "setup" makes Windows guess an installer; the manifest already says it
; runs as administrator, so no guess is needed.
!pragma warning disable 9000

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include Sections.nsh
!include x64.nsh

!define PRODUCT "Ondolin"
!define PUBLISHER "The Ondolin authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ondolin"
!define TASK_NAME "Ondolin daily recording"
!define TASK_FILE "daily-recording-task.xml"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Ondolin"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 the Ondolin authors, MIT License"

Var Missing  ; what the last page says about VLC and ffmpeg

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Ondolin is installed"
!define MUI_FINISHPAGE_TEXT "$Missing"
!define MUI_FINISHPAGE_TEXT_LARGE
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Ondolin (required)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started from the entry, the program works in the user's own folders.
  CreateShortcut "$SMPROGRAMS\Ondolin.lnk" "$INSTDIR\ondolin.exe" "--user-folders" \
      "$INSTDIR\ondolin.exe" 0 SW_SHOWNORMAL "" "Find, play and record radio programmes"

  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ondolin.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; One line of the task's XML, each short of NSIS's string length.
!macro TaskLine text
  FileWriteUTF16LE $0 '${text}$\r$\n'
!macroend

; Only the task definition in XML can say "run when missed" (StartWhenAvailable):
; a machine that was off at 06:00 records once it is on again.
Section /o "Record every day at 06:00 (scheduled task)" SecTask
  FileOpen $0 "$INSTDIR\${TASK_FILE}" w
  FileWriteWord $0 0xFEFF  ; UTF-16 as the declaration says, which schtasks reads
  !insertmacro TaskLine '<?xml version="1.0" encoding="UTF-16"?>'
  !insertmacro TaskLine '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">'
  !insertmacro TaskLine '  <RegistrationInfo>'
  !insertmacro TaskLine '    <Description>Records the new episodes of the keywords in keys.txt.</Description>'
  !insertmacro TaskLine '  </RegistrationInfo>'
  !insertmacro TaskLine '  <Triggers>'
  !insertmacro TaskLine '    <CalendarTrigger>'
  !insertmacro TaskLine '      <StartBoundary>2026-01-01T06:00:00</StartBoundary>'
  !insertmacro TaskLine '      <ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>'
  !insertmacro TaskLine '    </CalendarTrigger>'
  !insertmacro TaskLine '  </Triggers>'
  !insertmacro TaskLine '  <Principals>'
  !insertmacro TaskLine '    <Principal id="Author">'
  !insertmacro TaskLine '      <LogonType>InteractiveToken</LogonType>'
  !insertmacro TaskLine '      <RunLevel>LeastPrivilege</RunLevel>'
  !insertmacro TaskLine '    </Principal>'
  !insertmacro TaskLine '  </Principals>'
  !insertmacro TaskLine '  <Settings>'
  !insertmacro TaskLine '    <StartWhenAvailable>true</StartWhenAvailable>'
  !insertmacro TaskLine '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>'
  !insertmacro TaskLine '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>'
  !insertmacro TaskLine '    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>'
  !insertmacro TaskLine '    <ExecutionTimeLimit>PT12H</ExecutionTimeLimit>'
  !insertmacro TaskLine '  </Settings>'
  !insertmacro TaskLine '  <Actions Context="Author">'
  !insertmacro TaskLine '    <Exec>'
  !insertmacro TaskLine '      <Command>"$INSTDIR\ondolin-record.exe"</Command>'
  !insertmacro TaskLine '      <Arguments>record --user-folders</Arguments>'
  !insertmacro TaskLine '    </Exec>'
  !insertmacro TaskLine '  </Actions>'
  !insertmacro TaskLine '</Task>'
  FileClose $0
  ; Waits for schtasks alone: nsExec would also wait for the end of its output, which
  ; the Task Scheduler service it may start can hold open for good.
  ExecWait '"$SYSDIR\schtasks.exe" /Create /F /TN "${TASK_NAME}" /XML "$INSTDIR\${TASK_FILE}"' $0
  ${If} $0 != 0
    DetailPrint "The daily recording task could not be made (schtasks: $0)."
  ${EndIf}
SectionEnd

; Last, so that the finish page can say what it found.
Section "-Look for VLC and ffmpeg"
  Call FindWhatIsMissing
  DetailPrint "$Missing"
SectionEnd

; What the program needs besides itself, looked for where the program looks: VLC
; through its 64-bit registration, ffmpeg in C:\ffmpeg\bin or the folder the
; installing user's ffmpegdir.txt names. Installed either way.
Function FindWhatIsMissing
  StrCpy $Missing ""
  SetRegView 64
  ReadRegStr $0 HKLM "Software\VideoLAN\VLC" "InstallDir"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\libvlc.dll"
    StrCpy $Missing "VLC (64-bit) is missing: Ondolin plays episodes through it. \
Get it from www.videolan.org.$\r$\n$\r$\n"
  ${EndIf}

  StrCpy $1 "C:\ffmpeg\bin"
  ${IfNot} ${FileExists} "$1\ffmpeg.exe"
    SetShellVarContext current
    StrCpy $2 "$APPDATA\Ondolin\ffmpegdir.txt"
    SetShellVarContext all
    ClearErrors
    FileOpen $3 $2 r
    ${IfNot} ${Errors}
      FileRead $3 $1
      FileClose $3
      ${TrimNewLines} $1 $1
    ${EndIf}
  ${EndIf}
  ${IfNot} ${FileExists} "$1\ffmpeg.exe"
    StrCpy $4 "ffmpeg is missing: recording and ffplay need it. Get it through \
ffmpeg.org and put ffmpeg.exe, ffplay.exe and ffprobe.exe in C:\ffmpeg\bin.$\r$\n$\r$\n"
    StrCpy $Missing "$Missing$4"
  ${EndIf}

  ${If} $Missing == ""
    StrCpy $Missing "VLC and ffmpeg were found.$\r$\n$\r$\n"
  ${EndIf}
  StrCpy $4 "Start Ondolin from the Start menu."
  StrCpy $Missing "$Missing$4"
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Ondolin needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/TASK=" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 == "1"
    !insertmacro SelectSection ${SecTask}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  ; The task goes first: it names a program about to be removed.
  ExecWait '"$SYSDIR\schtasks.exe" /Delete /F /TN "${TASK_NAME}"'
  Delete "$INSTDIR\${TASK_FILE}"
  Delete "$SMPROGRAMS\Ondolin.lnk"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
