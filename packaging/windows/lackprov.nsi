; Setup program for the Windows build: installs the deployed folder into Program Files, adds the
; Start-menu entry and registers the uninstaller in "Appar och funktioner". Installed over an
; earlier version it first lets that version's own uninstaller remove exactly its files, so one
; entry with the new version remains; the operator's settings (HKCU\Software\lackprov) and
; documents are never touched.
; Defines given by scripts/build-windows.sh:
;   NSH       the defines made by the project's CMake: PRODUCT, VERSION, VERSION_QUAD,
;             PUBLISHER, COPYRIGHT, ICON (cmake/WindowsResources.cmake)
;   DIST      the deployed folder (program, Qt DLLs, plugins, run time, catalogue, icon, the
;             licences in "licenser", the manual in "bruksanvisning")
;   FILES     a generated list of Delete/RMDir lines for exactly the files of DIST
;   OUTFILE   the setup program to write
;   SIGN      (optional) the command that signs a file in place: the uninstaller before it is
;             packed, the setup program once written (scripts/sign-windows.sh)
;   SETTINGS_KEY  (below) the machine-wide defaults of the program's settings, which the program
;             reads where a user has set nothing: only "archive\keepCopies" is written, from
;             the choice "Spara en PDF-kopia av varje protokoll" (silently: /KOPIOR=0 turns it off)
; Exit codes besides NSIS's own (0 done, 1 cancelled, 2 stopped):
;   32  lackprov.exe stayed open (ERROR_SHARING_VIOLATION); nothing was changed
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "${NSH}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\se.lackprov.Lackprov"
!define SETTINGS_KEY "Software\lackprov\lackprov"
; How long a silent install or uninstall waits for the operator to close the program.
!define CLOSE_WAIT_SECONDS 30
!define EXIT_PROGRAM_OPEN 32
!define MANUAL_ENTRY "$SMPROGRAMS\${PRODUCT} – bruksanvisning.lnk"

!ifdef SIGN
    !uninstfinalize '"${SIGN}" "%1"' = 0
    !finalize '"${SIGN}" "%1"' = 0
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "lackprov ${VERSION}"

Var FinishText
Var DriverNote
Var ReplacedNote

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\lackprov.exe"
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_TEXT_LARGE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Swedish"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "FileDescription" "Installation av ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "LegalCopyright" "${COPYRIGHT}"

; Waits until the lackprov.exe in the folder on the stack is closed: Windows keeps a running
; program's file from being opened for writing, and neither replacing nor removing it would work.
; Asks the operator; a silent run waits a bounded time, then stops with EXIT_PROGRAM_OPEN before
; anything is changed.
!macro WAIT_UNTIL_CLOSED_FUNCTION un
Function ${un}WaitUntilClosed
    Exch $R0
    Push $R1
    Push $R2
    StrCpy $R2 0
    ${Do}
        ${IfNot} ${FileExists} "$R0\lackprov.exe"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $R1 "$R0\lackprov.exe" a
        ${IfNot} ${Errors}
            FileClose $R1
            ${Break}
        ${EndIf}
        ${If} ${Silent}
            ${If} $R2 >= ${CLOSE_WAIT_SECONDS}
                SetErrorLevel ${EXIT_PROGRAM_OPEN}
                Abort "${PRODUCT} är öppet: $R0\lackprov.exe"
            ${EndIf}
            Sleep 1000
            IntOp $R2 $R2 + 1
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "${PRODUCT} är öppet. Stäng programmet och klicka sedan på Försök igen." \
                IDRETRY retry
            SetErrorLevel ${EXIT_PROGRAM_OPEN}
            Abort "${PRODUCT} är öppet: $R0\lackprov.exe"
            retry:
        ${EndIf}
    ${Loop}
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED_FUNCTION ""
!insertmacro WAIT_UNTIL_CLOSED_FUNCTION "un."

; The driver package puts FTD2XX.DLL into the system directory, where the program looks for it.
; The program installs either way; the finish page (or, in a silent install, the log) says what
; is missing.
Function CheckDriver
    StrCpy $DriverNote ""
    ${IfNot} ${FileExists} "$SYSDIR\FTD2XX.DLL"
        StrCpy $DriverNote "Instrumentets USB-drivrutin saknas (FTDI:s FTD2XX.DLL). Anslut \
instrumentet med Windows Update påslaget, så installerar Windows drivrutinen, eller kör FTDI:s \
drivrutinsprogram (CDM)."
    ${EndIf}
    ${If} $DriverNote == ""
        StrCpy $FinishText "$(MUI_TEXT_FINISH_INFO_TEXT)"
    ${Else}
        StrCpy $FinishText "${PRODUCT} har installerats på din dator.$\r$\n$\r$\n$DriverNote"
    ${EndIf}
FunctionEnd

; Removes the installed version (found by its uninstall entry) with its own uninstaller, which
; knows exactly the files that version installed. Run in place (_?=) so it can be waited for.
Function RemoveEarlierVersion
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $R0 == ""
    ${OrIfNot} ${FileExists} "$R0\uninstall.exe"
        Return
    ${EndIf}
    Push $R0
    Call WaitUntilClosed
    DetailPrint "Tar bort ${PRODUCT} $R1 i $R0"
    ClearErrors
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R2
    ${If} ${Errors}
        SetErrorLevel 2
        Abort "${PRODUCT} $R1 kunde inte tas bort"
    ${ElseIf} $R2 != 0
        SetErrorLevel $R2
        Abort "${PRODUCT} $R1 kunde inte tas bort (felkod $R2)"
    ${EndIf}
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
    StrCpy $ReplacedNote "${PRODUCT} $R1 ersattes."
FunctionEnd

Function WriteLog
    FileOpen $0 "$INSTDIR\install.log" w
    FileWriteWord $0 0xFEFF
    FileWriteUTF16LE $0 "${PRODUCT} ${VERSION} installerades i $INSTDIR.$\r$\n"
    ${If} $ReplacedNote != ""
        FileWriteUTF16LE $0 "$ReplacedNote$\r$\n"
    ${EndIf}
    ${If} $DriverNote != ""
        FileWriteUTF16LE $0 "$DriverNote$\r$\n"
    ${EndIf}
    FileClose $0
FunctionEnd

Section "${PRODUCT}" SecProgram
    SectionIn RO
    SetShellVarContext all
    ; Nothing is changed until the program is closed, wherever the earlier version is.
    Push $INSTDIR
    Call WaitUntilClosed
    Call RemoveEarlierVersion

    SetOutPath "$INSTDIR"
    File /r "${DIST}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\lackprov.exe" "" "$INSTDIR\lackprov.ico"
!if ! /FileExists "${DIST}/bruksanvisning/bruksanvisning.html"
    !error "The folder to pack has no manual: ${DIST}/bruksanvisning/bruksanvisning.html"
!endif
    CreateShortcut "${MANUAL_ENTRY}" "$INSTDIR\bruksanvisning\bruksanvisning.html"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lackprov.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    Call CheckDriver
    Call WriteLog
    ${If} $DriverNote != ""
        DetailPrint "$DriverNote"
    ${EndIf}
SectionEnd

; Chosen or not, the choice is written by the hidden section after it. The program is 64-bit and
; reads the 64-bit registry.
Section "Spara en PDF-kopia av varje protokoll" SecCopies
SectionEnd

Section "-ArchiveDefault"
    SetRegView 64
    ${If} ${SectionIsSelected} ${SecCopies}
        DeleteRegValue HKLM "${SETTINGS_KEY}\archive" "keepCopies"
    ${Else}
        WriteRegStr HKLM "${SETTINGS_KEY}\archive" "keepCopies" "false"
    ${EndIf}
    SetRegView lastused
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Programmet, med genväg på Start-menyn."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecCopies} "Varje utskrivet protokoll sparas också som \
PDF i mappen Läckageprovning under Dokument, med en rad i datorns journal (protokoll \
<datorns namn>.csv). Varje användare kan ändra det i programmet (Meny, Protokollarkiv…, \
fliken Inställningar)."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/KOPIOR=" $R1
    ${IfNot} ${Errors}
    ${AndIf} $R1 == "0"
        !insertmacro UnselectSection ${SecCopies}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    Push $INSTDIR
    Call un.WaitUntilClosed
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "${MANUAL_ENTRY}"
    ; Only what the setup program put there: the folder may have been chosen by the user and hold
    ; other files.
    !include "${FILES}"
    Delete "$INSTDIR\install.log"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; The machine-wide defaults are the setup program's; each user's own settings and kept
    ; protocols are the operator's data and stay.
    SetRegView 64
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "Software\lackprov"
    SetRegView lastused
SectionEnd
