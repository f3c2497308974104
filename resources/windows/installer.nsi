; The Windows installer: the three programs, Qt's DLLs and plugins, the
; MinGW runtime and the icon under Program Files, a Start-menu shortcut for
; the monitor, an entry in Apps & features, and an uninstaller that removes
; exactly the files it installed. scripts/package-windows builds it:
;   makensis -DVERSION=0.1.0 -DSTAGE=folder -DOUTFILE=setup.exe
;            -DINSTALL_LIST=install.nsh -DUNINSTALL_LIST=uninstall.nsh installer.nsi
; where the two lists, written from the staged folder, hold the File and the
; Delete/RMDir commands. `setup.exe /S` installs silently, as does
; `uninstall.exe /S`.
Unicode true
; A 64-bit installer: it sees the 64-bit Program Files and registry, and it
; runs where only 64-bit programs do (Debian's wine64).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "MUI2.nsh"

!define PRODUCT "Tolvexa Device Monitor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvexa"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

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
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 the Tolvexa developers"

!define MUI_ICON "${STAGE}/tolvexa.ico"
!define MUI_UNICON "${STAGE}/tolvexa.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tolvexa-monitor.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !include "${INSTALL_LIST}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the monitor in its own folder, where it finds its
  ; icon file.
  SetOutPath "$INSTDIR"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\tolvexa-monitor.exe" "" "$INSTDIR\tolvexa-monitor.exe" 0

  WriteRegStr HKLM "Software\Tolvexa" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tolvexa"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolvexa-monitor.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  ; Only what the installer put there: a folder the user chose keeps
  ; anything else in it.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Tolvexa"
SectionEnd
