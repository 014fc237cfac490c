/*
 * When an exception is left unhandled, writes a minidump of the process into the dump directory,
 * then lets Windows end the process. installCrashWriter stores the directory and installs the
 * filter. Each file is named from the local year, month, day, hour, minute and second plus the
 * process id.
 */
#include "crashhandler.h"

#include <windows.h>

#include <cwchar>
#include <dbghelp.h>

namespace {

wchar_t g_dumpDir[MAX_PATH] = {};

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t path[MAX_PATH * 2];
    swprintf(path, sizeof(path) / sizeof(path[0]), L"%ls\\%04u-%02u-%02u_%02u-%02u-%02u_%lu.dmp", g_dumpDir,
             now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId());
    const HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION info;
        info.ThreadId = GetCurrentThreadId();
        info.ExceptionPointers = exception;
        info.ClientPointers = FALSE;
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr,
                          nullptr);
        CloseHandle(file);
    }
    // Let Windows end the process as it would have.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void installCrashWriter(const QString& dumpDir) {
    // The path is cut to MAX_PATH - 1 characters so the terminator always fits in g_dumpDir.
    const QString native = QDir::toNativeSeparators(dumpDir).left(MAX_PATH - 1);
    g_dumpDir[native.toWCharArray(g_dumpDir)] = L'\0';
    SetUnhandledExceptionFilter(onUnhandledException);
}
