; Installer of Brelvanix for Windows x64, made by scripts/build-windows.sh with Debian's makensis:
;   makensis -DVERSION=0.2.0 -DBUILD=<folder with Brelvanix.vst3, Brelvanix.clap, Brelvanix.exe, brelvanix-render.exe,
;            License.txt> -DICON=<Brelvanix.ico> -DWIZARD=<wizard.bmp, 164 x 314> -DOUTFILE=<setup.exe>
;            installer.nsi
; The VST 3 bundle and the CLAP plug-in go where every Windows host looks for them, the apps into the company's folder
; under Program Files with a Start-menu entry; the uninstaller is registered with Windows' list of
; programs and removes exactly what was installed. The user's presets and the Standalone's settings
; in the roaming application-data folder are never touched. /S installs and uninstalls silently.
; Neither replaces nor removes a file that Windows holds open: while Brelvanix runs (the Standalone,
; the render tool, or a DAW with the plug-in loaded) both ask for it to be closed first.

; A 64-bit installer for a 64-bit instrument: it runs on every machine that can load the plug-in.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Brelvanix"
!define COMPANY "Ostrevane Works"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_DIR "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define CLAP_DIR "$COMMONFILES64\CLAP"

Name "${PRODUCT} ${VERSION}"
BrandingText "${PRODUCT} ${VERSION} by ${COMPANY}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the acid bass and lead synthesizer by ${COMPANY}: \
the VST 3 and CLAP plug-ins for your DAW, the Standalone app and the render tool.$\r$\n$\r$\n\
Close ${PRODUCT} and any DAW that has it loaded before you go on.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "${PRODUCT} is free software under the GNU General Public License, version 3."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "The licence lets you use ${PRODUCT} for anything, and asks nothing of you unless you pass it on. Click Next to go on."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${BUILD}\License.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Sets $R1 when Windows holds the file open (a running program, a loaded DLL): it cannot then be
; opened for writing, nor replaced or deleted.
!macro IsHeld FILE
    ${If} ${FileExists} "${FILE}"
        ClearErrors
        FileOpen $R0 "${FILE}" a
        ${If} ${Errors}
            StrCpy $R1 "held"
        ${Else}
            FileClose $R0
        ${EndIf}
    ${EndIf}
!macroend

; Asks until none of the files to replace or remove is held. Silent, gives up at once, so that the
; caller learns of it (status 2) and nothing is changed.
!macro CheckNothingHeld
    ${Do}
        StrCpy $R1 ""
        !insertmacro IsHeld "$INSTDIR\${PRODUCT}.exe"
        !insertmacro IsHeld "$INSTDIR\brelvanix-render.exe"
        !insertmacro IsHeld "${VST3_DIR}\Contents\x86_64-win\${PRODUCT}.vst3"
        !insertmacro IsHeld "${CLAP_DIR}\${PRODUCT}.clap"
        ${If} $R1 == ""
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${PRODUCT} is running, or a DAW has the plug-in loaded.$\r$\n$\r$\nClose ${PRODUCT} (and any DAW using it), then click Retry." \
            /SD IDCANCEL IDRETRY +2
        Abort
    ${Loop}
!macroend

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} needs a 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
    !insertmacro CheckNothingHeld
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    ; The copy that removes the uninstaller itself once the uninstaller has ended (see below).
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/FINISH" $R2
    ${IfNot} ${Errors}
        Call un.RemoveUninstaller
        Quit
    ${EndIf}
    !insertmacro CheckNothingHeld
FunctionEnd

; Waits (at most 30 s) for the uninstaller to end, then removes it and the emptied folders. A new
; installation registered meanwhile keeps its own uninstaller.
Function un.RemoveUninstaller
    ${For} $R3 1 300
        ReadRegStr $R4 HKLM "${UNINSTALL_KEY}" "DisplayName"
        ${If} $R4 != ""
            Return
        ${EndIf}
        ClearErrors
        Delete "$INSTDIR\Uninstall.exe"
        ${IfNot} ${Errors}
        ${AndIfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
            ${Break}
        ${EndIf}
        Sleep 100
    ${Next}
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
FunctionEnd

Section "Install"
    ; An earlier version's bundle is replaced whole, so no file of it lingers.
    RMDir /r "${VST3_DIR}"
    SetOutPath "${VST3_DIR}"
    File /r "${BUILD}\${PRODUCT}.vst3\*"
    SetOutPath "${CLAP_DIR}"
    File "${BUILD}\${PRODUCT}.clap"

    SetOutPath "$INSTDIR"
    File "${BUILD}\${PRODUCT}.exe"
    File "${BUILD}\brelvanix-render.exe"
    File "${BUILD}\License.txt"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    ; Run in place (_?=), the silent uninstaller returns only once it has removed everything: a
    ; script that uninstalls, then installs, cannot race it. Started without, it hands its work to
    ; a copy of itself and returns at once, as every NSIS uninstaller does.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; Last, once the program is registered: an uninstaller of an earlier installation still ending
    ; then leaves this one alone (un.RemoveUninstaller).
    WriteUninstaller "$INSTDIR\Uninstall.exe"
SectionEnd

Section "Uninstall"
    RMDir /r "${VST3_DIR}"
    Delete "${CLAP_DIR}\${PRODUCT}.clap"
    RMDir "${CLAP_DIR}"
    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\brelvanix-render.exe"
    Delete "$INSTDIR\License.txt"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; Only emptied folders go; anything else the user put there stays.
    ClearErrors
    Delete "$INSTDIR\Uninstall.exe"
    ${If} ${Errors}
        ; Run in place, the uninstaller cannot delete its own file: a copy of it in the temporary
        ; folder does, once this one has ended (the copy itself goes with the next restart).
        StrCpy $R5 "$TEMP\${PRODUCT}-uninstall-finish.exe"
        CopyFiles /SILENT "$EXEPATH" "$R5"
        Exec '"$R5" /S /FINISH _?=$INSTDIR'
        Delete /REBOOTOK "$R5"
    ${Else}
        RMDir "$INSTDIR"
        RMDir "$PROGRAMFILES64\${COMPANY}"
    ${EndIf}
SectionEnd
