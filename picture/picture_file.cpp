#include "picture_file.h"

#include "bmp_encoder.h"
#include "safe_file.h"

void savePicture(const Raster &raster, const std::string &fileName)
{
    writeFileSafely(fileName, [&](const ByteSink &sink) { encodeBmp(raster, sink); });
}
