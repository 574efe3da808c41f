; The Windows installer: the program into Program Files, a Start menu entry for every user and an
; uninstaller, which takes away all of it but the users' own data folders. Built with makensis, given
; -DPROGRAM=<velmora.exe> -DOUTFILE=<setup.exe> -DVERSION=<x.y.z> -DIDENTIFIER=<application identifier>
; [-DLOADER=<WebView2Loader.dll>].
; A 64-bit installer for a 64-bit program: it runs where the program runs, without 32-bit support.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "x64.nsh"
!include "Win\COM.nsh"
!include "Win\Propkey.nsh"

!define PRODUCT "Velmora"
!define PUBLISHER "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!ifndef PROGRAM
  !error "PROGRAM must name the velmora.exe to install"
!endif
!ifndef OUTFILE
  !error "OUTFILE must name the installer to write"
!endif
!ifndef VERSION
  !error "VERSION must give the program's version"
!endif
; The program's application identifier: its data folder's name, its uninstall key and the Application
; User Model ID it sets for itself.
!ifndef IDENTIFIER
  !error "IDENTIFIER must give the program's application identifier"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright © 2026 ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The program is 64-bit: its folder and registry entries are the 64-bit ones.
Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Gives the shortcut whose path is on the stack the program's Application User Model ID, the one the
; running program sets for itself, so that the taskbar shows its windows on the shortcut's pinned icon
; and not beside it. CreateShortcut cannot; the shell link's property store holds it. Leaves on the stack
; an empty string, or the call that failed and its HRESULT.
Function SetShortcutAppId
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $1 0
  StrCpy $2 0
  StrCpy $3 0
  StrCpy $7 ""
  !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r1 ".r5"
  ${If} $1 P= 0
    StrCpy $7 "CoCreateInstance(ShellLink): $5"
  ${EndIf}
  ${If} $7 == ""
    ${IUnknown::QueryInterface} $1 '("${IID_IPersistFile}",.r2).r5'
    ${IfThen} $2 P= 0 ${|} StrCpy $7 "QueryInterface(IPersistFile): $5" ${|}
  ${EndIf}
  ${If} $7 == ""
    ${IPersistFile::Load} $2 '("$0",${STGM_READWRITE}).r5'
    ${IfThen} $5 <> 0 ${|} StrCpy $7 "IPersistFile::Load: $5" ${|}
  ${EndIf}
  ${If} $7 == ""
    ${IUnknown::QueryInterface} $1 '("${IID_IPropertyStore}",.r3).r5'
    ${IfThen} $3 P= 0 ${|} StrCpy $7 "QueryInterface(IPropertyStore): $5" ${|}
  ${EndIf}
  ${If} $7 == ""
    ; The property's value owns its text, which PropVariantClear frees.
    System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID})p.r4'
    System::Call 'shlwapi::SHStrDupW(w "${IDENTIFIER}", *p.r6)i.r5'
    System::Call '*${SYSSTRUCT_PROPVARIANT}(${VT_LPWSTR},,p $6)p.r6'
    ${IPropertyStore::SetValue} $3 '($4,$6).r5'
    ${IfThen} $5 <> 0 ${|} StrCpy $7 "IPropertyStore::SetValue: $5" ${|}
    System::Call 'ole32::PropVariantClear(p $6)'
    System::Free $6
    System::Free $4
  ${EndIf}
  ${If} $7 == ""
    ${IPropertyStore::Commit} $3 '().r5'
    ${IfThen} $5 <> 0 ${|} StrCpy $7 "IPropertyStore::Commit: $5" ${|}
  ${EndIf}
  ${If} $7 == ""
    ${IPersistFile::Save} $2 '("$0",1).r5'
    ${IfThen} $5 <> 0 ${|} StrCpy $7 "IPersistFile::Save: $5" ${|}
  ${EndIf}
  !insertmacro ComHlpr_SafeRelease $3
  !insertmacro ComHlpr_SafeRelease $2
  !insertmacro ComHlpr_SafeRelease $1
  StrCpy $0 $7
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Section "${PRODUCT}"
  SetOutPath "$INSTDIR"
  File "/oname=velmora.exe" "${PROGRAM}"
!ifdef LOADER
  File "/oname=WebView2Loader.dll" "${LOADER}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velmora.exe"
  ; Without the ID the program still starts from the shortcut; the taskbar may show it apart from a
  ; pinned icon. The install goes on and ends with status 2, naming the call in its details.
  Push "$SMPROGRAMS\${PRODUCT}.lnk"
  Call SetShortcutAppId
  Pop $0
  ${If} $0 != ""
    DetailPrint "The Start menu shortcut has no Application User Model ID: $0"
    SetErrorLevel 2
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The users' data folders (%LOCALAPPDATA%\com.velmora.zorv: cookies, storage, cache) are theirs and
; stay; everything the installer put down goes.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
