; The Windows installer: a per-user install (no administrator) of the
; window and kestrion-cli into %LOCALAPPDATA%\Programs\Kestrion, with
; Start-menu shortcuts, an entry in Apps & features and an uninstaller.
; /S installs and uninstalls silently.
;
; makensis -DVERSION=x.y.z -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe>
; (tools/package passes them).
; The programs are 64-bit, and so is the installer.
Target amd64-unicode
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrion"

Name "Kestrion ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kestrion"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
Icon "${STAGE}/kestrion.ico"
UninstallIcon "${STAGE}/kestrion.ico"

!define MUI_ICON "${STAGE}/kestrion.ico"
!define MUI_UNICON "${STAGE}/kestrion.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kestrion.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\User guide.txt"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Kestrion"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}/kestrion.exe"
  File "${STAGE}/kestrion-cli.exe"
  File "${STAGE}/kestrion-prompt.cmd"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/User guide.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Kestrion"
  CreateShortcut "$SMPROGRAMS\Kestrion\Kestrion.lnk" "$INSTDIR\kestrion.exe"
  CreateShortcut "$SMPROGRAMS\Kestrion\Kestrion command prompt.lnk" "$SYSDIR\cmd.exe" \
    '/k "$INSTDIR\kestrion-prompt.cmd"' "$SYSDIR\cmd.exe" 0
  CreateShortcut "$SMPROGRAMS\Kestrion\Kestrion user guide.lnk" "$INSTDIR\User guide.txt"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kestrion"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Kestrion developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrion.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Kestrion\Kestrion.lnk"
  Delete "$SMPROGRAMS\Kestrion\Kestrion command prompt.lnk"
  Delete "$SMPROGRAMS\Kestrion\Kestrion user guide.lnk"
  RMDir "$SMPROGRAMS\Kestrion"
  Delete "$INSTDIR\kestrion.exe"
  Delete "$INSTDIR\kestrion-cli.exe"
  Delete "$INSTDIR\kestrion-prompt.cmd"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\User guide.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
