# The Windows installer: a per-user install of the panel, no administrator needed.
#   makensis -DVERSION=0.1.0 -DSTAGE=folder -DOUTFILE=setup.exe [-DICON=pult.ico]
#            [-DWIZARD_BITMAP=wizard.bmp] installer.nsi
# STAGE holds the files the portable zip holds (packaging/windows/make-downloads.sh puts them
# there, with the icon and the picture of the first and last pages).
#
# Silent use: setup.exe /S [/AUTOSTART=1|0] [/D=folder]; uninstall.exe /S. Both end with 0 only
# when everything was done; with 2 when a running panel held its program and would not close
# (nothing was changed then). The uninstaller started by its entry hands over to a copy of
# itself and returns at once; started with _?=FOLDER it runs in place and ends with the run's
# code.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION must be defined"
!endif
!ifndef STAGE
  !error "STAGE must be defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE must be defined"
!endif

!define NAME "Berlin Pult"
!define PUBLISHER "The berlin-pult developers"
# The program reads InstallLocation under this key to know it was installed, and then keeps the
# user's files in %APPDATA%\berlin-pult rather than beside itself.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\berlin-pult"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"
!define PROFILE_SHORTCUT "$SMPROGRAMS\${NAME} profile folder.lnk"
!define USER_DIR "$APPDATA\berlin-pult"
# The panel's window class (src/win32/Win32Form.cpp).
!define PANEL_CLASS "BerlinPultForm1"
# How long a panel asked to close is given to save its place and end, in tenths of a second.
!define CLOSE_WAIT_TENTHS 100

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinMessages.nsh

Name "${NAME}"
Caption "${NAME} ${VERSION} Setup"
UninstallCaption "${NAME} ${VERSION} Uninstall"
BrandingText "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\berlin-pult"
# An update goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "2026 ${PUBLISHER}, MIT licence"

# Whether the panel starts when the user signs in: "1", "0", or "" to leave it as it is.
Var Autostart

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!ifdef WIZARD_BITMAP
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
  !define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!endif

!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!define MUI_LICENSEPAGE_TEXT_TOP "Berlin Pult is free software under the MIT licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Press Next to go on."
!define MUI_LICENSEPAGE_BUTTON "&Next >"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolderFree
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${NAME} ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "Start it from the Start menu. Berlin Pult profile folder, beside it there, opens the folder your profile goes in.$\r$\n$\r$\nREADME.txt in the program's folder tells how to calibrate it."
!define MUI_FINISHPAGE_RUN "$INSTDIR\pult.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME} now"
# The second box of the page starts the panel when the user signs in; the page's own use of it
# (opening a file) is not wanted.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Start ${NAME} when I sign in"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION NoReadme
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinish
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFinish
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_INSTFILES
# A page of its own at the end, where the done list would keep the pages' blank in the title.
!define MUI_FINISHPAGE_TITLE "${NAME} is uninstalled"
!define MUI_FINISHPAGE_TEXT "Your profile and the panel's place stay in %APPDATA%\berlin-pult: delete that folder yourself if you want them gone."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

# What a running panel and an old Windows make the installer and the uninstaller do; "un." for
# the uninstaller's copies.
!macro PANEL_FUNCTIONS un
  # The pages' own titles would add a blank to the window's.
  Function ${un}ShowTitle
    !if "${un}" == ""
      SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${NAME} ${VERSION} Setup"
    !else
      SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${NAME} ${VERSION} Uninstall"
    !endif
  FunctionEnd

  # $R0 = 1 while a running program holds $INSTDIR\pult.exe: Windows lets no one write the file
  # of a running program.
  Function ${un}ProgramInUse
    StrCpy $R0 0
    ${If} ${FileExists} "$INSTDIR\pult.exe"
      ClearErrors
      FileOpen $R1 "$INSTDIR\pult.exe" a
      ${If} ${Errors}
        StrCpy $R0 1
      ${Else}
        FileClose $R1
      ${EndIf}
    ${EndIf}
  FunctionEnd

  # Asks every panel started from $INSTDIR\pult.exe to close, as the window's close box does: it
  # saves its place and ends. A panel started from another folder (a portable copy) is left be.
  Function ${un}AskPanelsToClose
    StrCpy $R2 0
    ${Do}
      FindWindow $R2 "${PANEL_CLASS}" "" "" $R2
      ${If} $R2 = 0
        ${Break}
      ${EndIf}
      StrCpy $R3 0
      System::Call 'user32::GetWindowThreadProcessId(p $R2, *i .R3)'
      # PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i $R3) p .R4'
      ${If} $R4 P<> 0
        StrCpy $R5 ""
        System::Call 'kernel32::QueryFullProcessImageNameW(p $R4, i 0, w .R5, *i ${NSIS_MAX_STRLEN}) i .R6'
        System::Call 'kernel32::CloseHandle(p $R4)'
        ${If} $R5 == "$INSTDIR\pult.exe"
          SendMessage $R2 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ${EndIf}
      ${EndIf}
    ${Loop}
  FunctionEnd

  # Returns once $INSTDIR\pult.exe is free, having closed the panels that ran from it. A panel
  # that will not close leaves the choice to the user; silently, the run ends with 2 having
  # changed nothing: a half-done update must not report success.
  Function ${un}MakeProgramFree
    ${Do}
      Call ${un}ProgramInUse
      ${If} $R0 = 0
        Return
      ${EndIf}
      Call ${un}AskPanelsToClose
      StrCpy $R7 0
      ${Do}
        Call ${un}ProgramInUse
        ${If} $R0 = 0
          Return
        ${EndIf}
        IntOp $R7 $R7 + 1
        ${If} $R7 > ${CLOSE_WAIT_TENTHS}
          ${Break}
        ${EndIf}
        Sleep 100
      ${Loop}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME} is running from $INSTDIR and did not close.$\r$\n$\r$\nClose Berlin Pult and press Retry." /SD IDCANCEL IDRETRY again
      SetErrorLevel 2
      Quit
    again:
    ${Loop}
  FunctionEnd
!macroend
!insertmacro PANEL_FUNCTIONS ""
!insertmacro PANEL_FUNCTIONS "un."

Function .onInit
  # Per-user: the Start-menu entries go into the user's own menu, not the machine's.
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART=" $Autostart
  ${If} ${Errors}
    StrCpy $Autostart ""
  ${EndIf}
FunctionEnd

Function CheckFolderFree
  Call MakeProgramFree
FunctionEnd

Function ShowFinish
  Call ShowTitle
  # The box says what is so now, an earlier install's choice included.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${NAME}"
  ${If} $0 != ""
    SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_CHECKED} 0
  ${EndIf}
FunctionEnd

Function LeaveFinish
  ${NSD_GetState} $mui.FinishPage.ShowReadme $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $Autostart 1
  ${Else}
    StrCpy $Autostart 0
  ${EndIf}
  Call WriteAutostart
FunctionEnd

Function NoReadme
FunctionEnd

Function WriteAutostart
  ${If} $Autostart == 1
    WriteRegStr HKCU "${RUN_KEY}" "${NAME}" '"$INSTDIR\pult.exe"'
  ${ElseIf} $Autostart == 0
    DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  # Again here: the panel may have been started since the folder was chosen, and a silent
  # install chooses none.
  Call MakeProgramFree
  SetOutPath "$INSTDIR"
  File "${STAGE}/pult.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/berlin.toml"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\pult.exe" "" "$INSTDIR\pult.exe" 0
  # The folder the installed panel reads profile.toml from and keeps its place in.
  CreateDirectory "${USER_DIR}"
  CreateShortcut "${PROFILE_SHORTCUT}" "${USER_DIR}"
  ${If} ${Silent}
    Call WriteAutostart
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pult.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  # In KiB, as the Apps list reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

# Only what the installer put there goes: anything else in the folder is the user's, and so is
# %APPDATA%\berlin-pult (the position file and the profile), which is never touched.
Section "Uninstall"
  Call un.MakeProgramFree
  Delete "$INSTDIR\pult.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\berlin.toml"
  # This runs from a copy of the uninstaller; the one the user started hands over to it and
  # ends, but on a busy machine it may still hold its file for a moment: wait for it, bounded.
  StrCpy $0 0
  retry_uninstaller:
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    IfErrors 0 uninstaller_gone
    IntOp $0 $0 + 1
    IntCmp $0 100 uninstaller_gone
    Sleep 100
    Goto retry_uninstaller
  uninstaller_gone:
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  Delete "${PROFILE_SHORTCUT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
