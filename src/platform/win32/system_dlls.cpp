#include "platform/win32/system_dlls.h"

#include <string>

namespace utaba::win32 {
namespace {

// The library `name` from the system folder (never one beside the program or in the current
// folder), loaded once; nullptr when it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return ::LoadLibraryW(path.c_str());
}

// The function `name` of the system library `library`, looked up on the first call.
template <typename Function>
Function* Lookup(const wchar_t* library, const char* name) {
    HMODULE module = SystemLibrary(library);
    if (!module)
        return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

BOOL ShowOpenFileDialog(OPENFILENAMEW* ofn) {
    static auto* const function =
        Lookup<decltype(::GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    return function ? function(ofn) : FALSE;
}

BOOL ShowSaveFileDialog(OPENFILENAMEW* ofn) {
    static auto* const function =
        Lookup<decltype(::GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
    return function ? function(ofn) : FALSE;
}

BOOL ShowColourDialog(CHOOSECOLORW* cc) {
    static auto* const function = Lookup<decltype(::ChooseColorW)>(L"comdlg32.dll", "ChooseColorW");
    return function ? function(cc) : FALSE;
}

BOOL LoadCommonControls(const INITCOMMONCONTROLSEX* icc) {
    static auto* const function =
        Lookup<decltype(::InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
    return function ? function(icc) : FALSE;
}

PIDLIST_ABSOLUTE BrowseForFolder(BROWSEINFOW* info) {
    static auto* const function =
        Lookup<decltype(::SHBrowseForFolderW)>(L"shell32.dll", "SHBrowseForFolderW");
    return function ? function(info) : nullptr;
}

BOOL PathFromIdList(PCIDLIST_ABSOLUTE list, wchar_t* path) {
    static auto* const function =
        Lookup<decltype(::SHGetPathFromIDListW)>(L"shell32.dll", "SHGetPathFromIDListW");
    return function ? function(list, path) : FALSE;
}

UINT QueryDroppedFile(HDROP drop, UINT index, LPWSTR file, UINT size) {
    static auto* const function =
        Lookup<decltype(::DragQueryFileW)>(L"shell32.dll", "DragQueryFileW");
    return function ? function(drop, index, file, size) : 0;
}

HRESULT StartCom(DWORD model) {
    static auto* const function =
        Lookup<decltype(::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    return function ? function(nullptr, model) : E_FAIL;
}

void EndCom() {
    static auto* const function =
        Lookup<decltype(::CoUninitialize)>(L"ole32.dll", "CoUninitialize");
    if (function)
        function();
}

HRESULT MakeComObject(REFCLSID kind, REFIID iid, void** object) {
    static auto* const function =
        Lookup<decltype(::CoCreateInstance)>(L"ole32.dll", "CoCreateInstance");
    *object = nullptr;
    return function ? function(kind, nullptr, CLSCTX_INPROC_SERVER, iid, object)
                    : REGDB_E_CLASSNOTREG;
}

void FreeComMemory(void* memory) {
    static auto* const function = Lookup<decltype(::CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
    if (function)
        function(memory);
}

void FinishDrop(HDROP drop) {
    static auto* const function = Lookup<decltype(::DragFinish)>(L"shell32.dll", "DragFinish");
    if (function)
        function(drop);
    else
        ::GlobalFree(drop);
}

}  // namespace utaba::win32
