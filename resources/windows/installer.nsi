; The Windows setup: the program folder (the three programs, Qt's DLLs and
; plugins, the MinGW runtime, the icon, the licences and the README) under
; Program Files, a Start-menu shortcut for the monitor, an entry in Apps &
; features, and an uninstaller that removes exactly the files it installed.
; scripts/package-windows builds it:
;   makensis -DVERSION=0.1.0 -DSTAGE=folder -DOUTFILE=setup.exe -DSIZE_KB=n
;            -DHELP_LINK=url -DINSTALL_LIST=install.nsh
;            -DUNINSTALL_LIST=uninstall.nsh installer.nsi
; where the two lists, written from the one list of installed files, hold
; the File and the Delete/RMDir commands. `setup.exe /S` installs silently,
; as does `uninstall.exe /S`.
;
; Over an installed version it upgrades in place: the installed version's
; own uninstaller removes its files first (keeping the user's settings), so
; no file of the old version stays and Apps & features keeps one entry.
; A running monitor is asked to close, then closed; if it still runs, the
; setup and the uninstaller stop with a message and a non-zero exit status,
; silent or not, and no file is left half replaced.
Unicode true
; A 64-bit installer: it sees the 64-bit Program Files and registry, and it
; runs where only 64-bit programs do (Debian's wine64).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
; A file that cannot be written stops the setup (Retry or Cancel, Cancel
; when silent) instead of being skipped while the setup reports success.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "Tolvexa Device Monitor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvexa"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define MONITOR "tolvexa-monitor.exe"
; The user's own settings, which the monitor writes: QSettings' key and the
; Credential Manager's generic credential (type 1) of the password.
!define SETTINGS_KEY "Software\Tolvexa\tolvexa-monitor"
!define CREDENTIAL "tolvexa-monitor/management-key"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tolvexa"
InstallDirRegKey HKLM "Software\Tolvexa" "InstallDir"
RequestExecutionLevel admin
BrandingText "Tolvexa ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Tolvexa"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 the Tolvexa developers; MIT License"

!define MUI_ICON "${STAGE}/tolvexa.ico"
!define MUI_UNICON "${STAGE}/tolvexa.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MONITOR}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
; The uninstaller's one choice: the settings are kept unless this page's
; box is ticked (a silent uninstall keeps them).
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(SettingsKeptUnlessTicked)"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString MonitorClosing ${LANG_ENGLISH} "Closing ${PRODUCT}…"
LangString MonitorClosing ${LANG_SIMPCHINESE} "正在关闭 ${PRODUCT}…"
LangString MonitorStillRunning ${LANG_ENGLISH} "${PRODUCT} is still running and could not be closed. Close it, then choose Retry; Cancel stops without changing the installed files."
LangString MonitorStillRunning ${LANG_SIMPCHINESE} "${PRODUCT} 仍在运行，无法关闭。请关闭它后选择“重试”；选择“取消”则停止，已安装的文件不变。"
LangString MonitorNotClosed ${LANG_ENGLISH} "Stopped: ${PRODUCT} is still running."
LangString MonitorNotClosed ${LANG_SIMPCHINESE} "已停止：${PRODUCT} 仍在运行。"
LangString OldNotRemoved ${LANG_ENGLISH} "Stopped: the installed version could not be removed (its uninstaller ended with status $R1)."
LangString OldNotRemoved ${LANG_SIMPCHINESE} "已停止：无法移除已安装的版本（其卸载程序的退出状态为 $R1）。"
LangString FilesLeft ${LANG_ENGLISH} "Some files in $INSTDIR could not be removed; the program stays listed in Apps & features. Close every Tolvexa program and uninstall again."
LangString FilesLeft ${LANG_SIMPCHINESE} "$INSTDIR 中有些文件无法删除，程序仍列在“应用和功能”中。请关闭所有 Tolvexa 程序后再次卸载。"
LangString SettingsKeptUnlessTicked ${LANG_ENGLISH} "Your settings (HKEY_CURRENT_USER\Software\Tolvexa) and the management password saved in the Credential Manager are kept, unless you tick the box below."
LangString SettingsKeptUnlessTicked ${LANG_SIMPCHINESE} "您的设置（HKEY_CURRENT_USER\Software\Tolvexa）和保存在凭据管理器中的管理密码将保留，除非勾选下面的选项。"
LangString SettingsSection ${LANG_ENGLISH} "Remove my settings and saved password"
LangString SettingsSection ${LANG_SIMPCHINESE} "删除我的设置和保存的密码"
LangString SettingsKept ${LANG_ENGLISH} "Your settings and saved password were kept."
LangString SettingsKept ${LANG_SIMPCHINESE} "您的设置和保存的密码已保留。"
LangString SettingsRemoved ${LANG_ENGLISH} "Your settings and saved password were removed."
LangString SettingsRemoved ${LANG_SIMPCHINESE} "您的设置和保存的密码已删除。"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The monitor in $INSTDIR runs while its .exe cannot be opened for writing
; (a running program's file is held by the system). Sets $R8 to 1 if so,
; else 0.
!macro MONITOR_FUNCTIONS un
Function ${un}MonitorRunning
  StrCpy $R8 0
  ${If} ${FileExists} "$INSTDIR\${MONITOR}"
    ClearErrors
    FileOpen $R9 "$INSTDIR\${MONITOR}" a
    ${If} ${Errors}
      StrCpy $R8 1
    ${Else}
      FileClose $R9
    ${EndIf}
  ${EndIf}
FunctionEnd

; Asks a running monitor to close (taskkill sends its window WM_CLOSE),
; waits up to 10 s, then ends it, and waits up to 10 s more. One that still
; runs stops the setup or the uninstaller: Retry checks again, Cancel (the
; answer of a silent run) aborts with a non-zero exit status.
Function ${un}CloseMonitor
  Call ${un}MonitorRunning
  ${If} $R8 == 0
    Return
  ${EndIf}
  DetailPrint "$(MonitorClosing)"
  nsExec::Exec '"$SYSDIR\taskkill.exe" /im ${MONITOR}'
  Pop $R7
  ${For} $R6 1 20
    Sleep 500
    Call ${un}MonitorRunning
    ${IfThen} $R8 == 0 ${|} ${Break} ${|}
  ${Next}
  ${If} $R8 == 1
    nsExec::Exec '"$SYSDIR\taskkill.exe" /f /im ${MONITOR}'
    Pop $R7
    ${For} $R6 1 20
      Sleep 500
      Call ${un}MonitorRunning
      ${IfThen} $R8 == 0 ${|} ${Break} ${|}
    ${Next}
  ${EndIf}
  ${DoWhile} $R8 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(MonitorStillRunning)" /SD IDCANCEL IDRETRY retry
    DetailPrint "$(MonitorNotClosed)"
    SetErrorLevel 3
    Abort "$(MonitorNotClosed)"
  retry:
    Call ${un}MonitorRunning
  ${Loop}
FunctionEnd
!macroend
!insertmacro MONITOR_FUNCTIONS ""
!insertmacro MONITOR_FUNCTIONS "un."

Section "Install"
  SetOutPath "$INSTDIR"
  Call CloseMonitor

  ; An installed version (this setup's or an older one's) is removed by its
  ; own uninstaller, silently, in place (_?= keeps it from copying itself
  ; away, so it is done when ExecWait returns). It keeps the user's settings.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != ""
  ${AndIf} ${FileExists} "$R0\uninstall.exe"
    StrCpy $R1 ""
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
    ${If} $R1 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(OldNotRemoved)" /SD IDOK
      SetErrorLevel 4
      Abort "$(OldNotRemoved)"
    ${EndIf}
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
  ${EndIf}

  !include "${INSTALL_LIST}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the monitor in its own folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${MONITOR}" "" "$INSTDIR\${MONITOR}" 0

  WriteRegStr HKLM "Software\Tolvexa" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tolvexa"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MONITOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${HELP_LINK}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HELP_LINK}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "-un.Program"
  Call un.CloseMonitor
  Delete "${SHORTCUT}"
  ; Only what the setup put there: a folder the user chose keeps anything
  ; else in it.
  !include "${UNINSTALL_LIST}"
  ; A file still there (held by a program that is not the monitor) keeps
  ; the entry in Apps & features, so that the uninstall can be run again.
  ${If} ${FileExists} "$INSTDIR\${MONITOR}"
  ${OrIf} ${FileExists} "$INSTDIR\Qt5Core.dll"
    MessageBox MB_OK|MB_ICONSTOP "$(FilesLeft)" /SD IDOK
    SetErrorLevel 5
    Abort "$(FilesLeft)"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegValue HKLM "Software\Tolvexa" "InstallDir"
  DeleteRegKey /ifempty HKLM "Software\Tolvexa"
SectionEnd

; Unticked unless the user ticks it; a silent uninstall keeps the settings.
Section /o "un.$(SettingsSection)" SecSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Tolvexa"
  System::Call 'advapi32::CredDeleteW(w "${CREDENTIAL}", i 1, i 0) i .R0'
  DetailPrint "$(SettingsRemoved)"
SectionEnd

Section "-un.Tell"
  ${IfNot} ${SectionIsSelected} ${SecSettings}
    DetailPrint "$(SettingsKept)"
  ${EndIf}
SectionEnd
