// A program for the Windows back-end's tests. Without arguments it makes a known set of
// top-level windows, prints "<name> <handle>" for each and "ready", and keeps them until
// its standard input closes. With "record FILE ARGS..." it writes its arguments to FILE.
// With "install" it runs the update install flow with a copy of itself as the installer;
// that copy, started with ZELVO_TEST_RECORD set, records how it was started.

#include <windows.h>
// Needs the types of windows.h.
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/update/windows_installer.h"
#include "platform/windows/win_install_platform.h"

namespace {

void write_out(const std::string& line) {
    DWORD written = 0;
    std::string text = line + "\n";
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

/// Writes each line as UTF-8 to `path`.
int record(const std::wstring& path, const std::vector<std::wstring>& lines) {
    std::string text;
    for (const auto& l : lines) text += utf8(l) + "\n";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return 0;
}

void announce(const char* name, HWND window) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %llx", name,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    write_out(line);
}

HWND make(const wchar_t* class_name, const wchar_t* title, DWORD ex_style, DWORD style, int x, int y, int w,
          int h) {
    HWND window = ::CreateWindowExW(ex_style, class_name, title, style, x, y, w, h, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    // Painted before the tests look at the screen.
    if (style & WS_VISIBLE) ::UpdateWindow(window);
    return window;
}

void register_class(const wchar_t* name, COLORREF color) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    wc.hbrBackground = ::CreateSolidBrush(color);
    ::RegisterClassW(&wc);
}

/// A window whose thread stops handling messages once the window exists.
DWORD WINAPI hung_thread(LPVOID announced) {
    HWND window =
        make(L"ZelvoTestWindow", L"Зависшее окно", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 60, 300, 200);
    announce("hung", window);
    ::SetEvent(static_cast<HANDLE>(announced));
    ::Sleep(INFINITE);
    return 0;
}

/// Ends the program when the test closes our standard input.
DWORD WINAPI watch_stdin(LPVOID main_thread) {
    char buffer[64];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    ::PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(main_thread)), WM_QUIT, 0, 0);
    return 0;
}

int make_windows() {
    register_class(L"ZelvoTestWindow", RGB(40, 40, 160));
    register_class(L"ZelvoRedWindow", RGB(255, 0, 0));
    register_class(L"Shell_TrayWnd", RGB(0, 0, 0));
    register_class(L"Progman", RGB(0, 0, 0));
    const DWORD shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

    announce("titled", make(L"ZelvoTestWindow", L"Окно для захвата", 0, shown, 60, 300, 400, 300));
    announce("tool_untitled",
             make(L"ZelvoTestWindow", L"", WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, 700, 40, 200, 100));
    announce("tool_titled", make(L"ZelvoTestWindow", L"Панель", WS_EX_TOOLWINDOW, shown, 700, 200, 200, 100));
    announce("taskbar",
             make(L"Shell_TrayWnd", L"", WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, 0, 980, 1280, 40));
    announce("button", make(L"Button", L"Кнопка", 0, WS_POPUP | WS_VISIBLE, 700, 400, 120, 80));
    announce("progman", make(L"Progman", L"Program Manager", 0, WS_POPUP | WS_VISIBLE, 700, 500, 120, 80));
    announce("empty", make(L"ZelvoTestWindow", L"Пустое окно", 0, WS_POPUP | WS_VISIBLE, 700, 600, 0, 0));
    announce("hidden", make(L"ZelvoTestWindow", L"Скрытое окно", 0, WS_OVERLAPPEDWINDOW, 700, 700, 300, 200));
    HWND minimized = make(L"ZelvoTestWindow", L"Свёрнутое окно", 0, WS_OVERLAPPEDWINDOW, 60, 700, 300, 200);
    ::ShowWindow(minimized, SW_SHOWMINNOACTIVE);
    announce("minimized", minimized);
    HWND destroyed = make(L"ZelvoTestWindow", L"Закрытое окно", 0, shown, 1000, 700, 200, 200);
    ::DestroyWindow(destroyed);
    announce("destroyed", destroyed);

    HANDLE announced = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::CreateThread(nullptr, 0, hung_thread, announced, 0, nullptr);
    ::WaitForSingleObject(announced, INFINITE);
    // Last, and where no other window is: the screen capture test looks for its colour.
    announce("red", make(L"ZelvoRedWindow", L"Красное окно", WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 40, 40,
                         200, 150));
    write_out("ready");

    ::CreateThread(nullptr, 0, watch_stdin,
                   reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(::GetCurrentThreadId())), 0, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    ::ExitProcess(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.empty()) return make_windows();
    if (args[0] == L"record" && args.size() >= 2) return record(args[1], {args.begin() + 2, args.end()});
    if (args[0] == L"install") {
        // The updater hands over its download in a private folder of its own; a copy of
        // this program stands in for it.
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring folder = std::wstring(temp) + L"zelvo-update-" +
                                    std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(::GetTickCount64());
        const std::wstring download = folder + L"\\download.part";
        if (!::CreateDirectoryW(folder.c_str(), nullptr) || !::CopyFileW(self, download.c_str(), TRUE)) {
            write_out("failed: the download could not be staged");
            return 4;
        }
        zelvo::windows_host::WinInstallPlatform platform;
        zelvo::core::update::WindowsInstaller installer(zelvo::core::update::WindowsInstallerKind::nsis,
                                                        platform);
        auto done = installer.install(std::filesystem::path(download), "0.3.0");
        write_out(done ? "returned" : "failed: " + done.error());
        return 3;  // the flow ends the process itself; getting here is a failure
    }
    wchar_t target[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"ZELVO_TEST_RECORD", target, MAX_PATH) > 0) {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::vector<std::wstring> lines{self};
        lines.insert(lines.end(), args.begin(), args.end());
        return record(target, lines);
    }
    return 1;
}
