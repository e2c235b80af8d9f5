#include "plan/interruption.h"
#include "render/renderer.h"

#include <iostream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// The terminal's width, for a progress line that never wraps; 0 when it is no terminal.
static int terminalColumns()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO console;
    if (!_isatty(_fileno(stderr)) ||
        !GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console))
        return 0;
    return console.srWindow.Right - console.srWindow.Left + 1;
#else
    winsize size{};
    return isatty(STDERR_FILENO) == 0                                        ? 0
           : ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? int(size.ws_col)
                                                                             : 80;
#endif
}

int main(int argc, char *argv[])
{
    glass::stopBatchesOnInterrupt();
#ifdef _WIN32
    // A picture sent down standard output goes byte for byte, without line ends turned.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const int columns = terminalColumns();
    std::vector<std::string> arguments(argv, argv + argc);
#ifdef _WIN32
    // The arguments in UTF-8, as every front end hands names to the engine: Windows gives main
    // them in its code page, which cannot hold every name.
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        arguments.clear();
        for (int n = 0; n < count; ++n) {
            const int size =
                WideCharToMultiByte(CP_UTF8, 0, wide[n], -1, nullptr, 0, nullptr, nullptr);
            std::string text(std::size_t(size > 0 ? size - 1 : 0), '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[n], -1, text.data(), size, nullptr, nullptr);
            arguments.push_back(text);
        }
        LocalFree(wide);
    }
#endif
    // Named as it was called: glassrender, or render through scripts/render.
    const std::string called = arguments.empty() ? "glassrender" : arguments.front();
    return glass::runRenderer(
        std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
        std::cout, std::cerr, columns, called.substr(called.find_last_of("/\\") + 1));
}
