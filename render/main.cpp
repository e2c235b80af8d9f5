#include "interruption.h"
#include "renderer.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    stopBatchesOnInterrupt();
    return runRenderer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                       isatty(STDERR_FILENO) != 0);
}
