#include "plan/interruption.h"
#include "render/renderer.h"

#include <iostream>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    glass::stopBatchesOnInterrupt();
    // The terminal's width, for a progress line that never wraps; 0 when it is no terminal.
    winsize size{};
    const int columns = isatty(STDERR_FILENO) == 0 ? 0
                        : ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
                            ? int(size.ws_col)
                            : 80;
    // Named as it was called: glassrender, or render through scripts/render.
    const std::string called = argc > 0 ? argv[0] : "glassrender";
    return glass::runRenderer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                              columns, called.substr(called.rfind('/') + 1));
}
