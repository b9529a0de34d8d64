/* Stands in for a browser: appends how Windows handed it its command line to calls.txt beside
 * itself, one record per start: "ARGC n", each argument as CommandLineToArgvW splits it, then the
 * raw line. UTF-8. */
#include <windows.h>
/* windows.h first: shellapi.h relies on its types. */
#include <shellapi.h>

static void put(HANDLE f, const wchar_t* w) {
    char buf[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, buf, sizeof buf, NULL, NULL);
    DWORD done;
    if (n > 1) WriteFile(f, buf, (DWORD)(n - 1), &done, NULL);
    WriteFile(f, "\n", 1, &done, NULL);
}

int main(void) {
    wchar_t path[MAX_PATH];
    DWORD len = GetModuleFileNameW(NULL, path, MAX_PATH);
    while (len > 0 && path[len - 1] != L'\\') --len;
    lstrcpyW(path + len, L"calls.txt");
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return 1;
    const wchar_t* line = GetCommandLineW();
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line, &argc);
    wchar_t head[32];
    wsprintfW(head, L"ARGC %d", argc);
    put(f, head);
    for (int i = 0; i < argc; ++i) put(f, argv[i]);
    put(f, L"LINE");
    put(f, line);
    CloseHandle(f);
    return 0;
}
