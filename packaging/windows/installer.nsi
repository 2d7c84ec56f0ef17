; The installer of the Quorvel programs for 64-bit Windows, made by the target windows-installer
; (packaging/windows/Package.cmake) with Debian's NSIS:
;   makensis -DQUORVEL_VERSION=V -DQUORVEL_FILES=F.nsh -DQUORVEL_OUTFILE=SETUP.exe
;            -DQUORVEL_ICON=I.ico [-DQUORVEL_ROSTER] installer.nsi
; QUORVEL_FILES holds the macros over the staged files (stage.cmake); QUORVEL_ROSTER says that the
; roster is among them.
;
; It installs for the user alone, without administrator rights: into
; %LOCALAPPDATA%\Programs\Quorvel (or the folder chosen, or /D=FOLDER), with its Start menu
; entries, its file type and its uninstall entry under HKEY_CURRENT_USER. quorvel-arm has no
; Start menu entry: it is run from a Command Prompt or PowerShell. /S installs silently.
;
; Uninstall.exe removes what the installer wrote and nothing else: the files of the list, the
; folders when they are then empty (a file the user put there keeps its folder), the entries,
; and the keys. Settings that the programs themselves keep are the user's and stay.

Unicode true
; The programs are 64-bit: so is the installer, which also keeps it out of the 32-bit views of
; the registry and of the file system.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include "${QUORVEL_FILES}"

!define PRODUCT "Quorvel Unit Editor"
!define PUBLISHER "The Quorvel Unit Editor developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define CLASSES "Software\Classes"
!define PROGID "Quorvel.ArmyFile"
!define FOLDER_VERB "Directory\shell\Quorvel.Roster"
!define EDITOR_LINK "$SMPROGRAMS\Quorvel Unit Editor.lnk"
!define ROSTER_LINK "$SMPROGRAMS\Quorvel Roster.lnk"
; SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL): Explorer reads the file types again.
!define ASSOCIATIONS_CHANGED "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

Name "${PRODUCT}"
OutFile "${QUORVEL_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorvel"
; An earlier install's folder, where there is one.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${QUORVEL_VERSION}"

VIProductVersion "${QUORVEL_VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${QUORVEL_VERSION}"
VIAddVersionKey "FileVersion" "${QUORVEL_VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${QUORVEL_VERSION} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "MIT licence; Qt under the LGPL version 3"

!define MUI_ICON "${QUORVEL_ICON}"
!define MUI_UNICON "${QUORVEL_ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  ; An earlier install in this folder is uninstalled first, in place (_?=), so that no file of
  ; it that this version lacks stays behind, unknown to the new uninstaller.
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    ExecWait '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  ${EndIf}

  !insertmacro QuorvelInstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The Start menu entries start in the folder (the current one when they are made).
  CreateShortCut "${EDITOR_LINK}" "$INSTDIR\quorvel-unit-editor.exe"
  !ifdef QUORVEL_ROSTER
    CreateShortCut "${ROSTER_LINK}" "$INSTDIR\quorvel-roster.exe"
  !endif

  ; .arm files open in the editor. The type is ours where no other program owns it; where one
  ; does, the editor is only offered among the programs that open it (Open with).
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Quorvel army file"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\quorvel-unit-editor.exe",0'
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\quorvel-unit-editor.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\.arm\OpenWithProgids" "${PROGID}" ""
  ReadRegStr $0 HKCU "${CLASSES}\.arm" ""
  ${If} $0 == ""
    WriteRegStr HKCU "${CLASSES}\.arm" "" "${PROGID}"
  ${EndIf}

  !ifdef QUORVEL_ROSTER
    ; A folder's context menu opens it in the roster.
    WriteRegStr HKCU "${CLASSES}\${FOLDER_VERB}" "" "Open in Quorvel Roster"
    WriteRegStr HKCU "${CLASSES}\${FOLDER_VERB}" "Icon" '"$INSTDIR\quorvel-roster.exe",0'
    WriteRegStr HKCU "${CLASSES}\${FOLDER_VERB}\command" "" '"$INSTDIR\quorvel-roster.exe" "%1"'
  !endif

  ; Settings, Apps: the entry that uninstalls.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QUORVEL_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\quorvel-unit-editor.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${QUORVEL_INSTALLED_KIB}

  System::Call "${ASSOCIATIONS_CHANGED}"
SectionEnd

Section "Uninstall"
  !insertmacro QuorvelRemoveFiles
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The folder of the default place, which installing may have made, when it is then empty.
  RMDir "$LOCALAPPDATA\Programs"

  ; Both entries, whether or not this version made the roster's.
  Delete "${EDITOR_LINK}"
  Delete "${ROSTER_LINK}"

  ; The file type: ours goes; .arm keeps what other programs put there, and goes when nothing
  ; is left in it.
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegValue HKCU "${CLASSES}\.arm\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.arm\OpenWithProgids"
  ReadRegStr $0 HKCU "${CLASSES}\.arm" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue HKCU "${CLASSES}\.arm" ""
  ${EndIf}
  DeleteRegKey /ifempty HKCU "${CLASSES}\.arm"
  DeleteRegKey HKCU "${CLASSES}\${FOLDER_VERB}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The keys above them that writing may have made, when nothing else is in them.
  DeleteRegKey /ifempty HKCU "${CLASSES}\Directory\shell"
  DeleteRegKey /ifempty HKCU "${CLASSES}\Directory"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  System::Call "${ASSOCIATIONS_CHANGED}"
SectionEnd
