// The least any renderer of a W x H picture must do: clear the picture and write it as the same
// 24-bit BMP, through the same safe save and flush. Usage: glass_write_baseline W H OUTPUT
#include "picture/picture_file.h"
#include "picture/raster.h"

#include <cstdlib>
#include <iostream>

using namespace glass;

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::cerr << "usage: glass_write_baseline WIDTH HEIGHT OUTPUT\n";
        return 2;
    }
    Raster picture(std::atoi(argv[1]), std::atoi(argv[2]));
    picture.setPenColour(Colour::White);
    picture.setBrushColour(Colour::White);
    picture.clear(picture.width(), picture.height());
    savePicture(picture, argv[3]);
    return 0;
}
