#include "render/interruption.h"
#include "render/renderer.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    glass::stopBatchesOnInterrupt();
    return glass::runRenderer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                              isatty(STDERR_FILENO) != 0);
}
