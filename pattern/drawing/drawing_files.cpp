#include "pattern/drawing/drawing.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "picture/picture_file.h"
#include "picture/png_encoder.h"

namespace glass {

void Drawing::encodePng(const ByteSink &sink, const std::string &metadata) const
{
    if (isDeep())
        encodeDeepPng(deepLevels(), m_picture.width(), m_picture.height(), metadata, sink);
    else
        glass::encodePng(m_picture, metadata, sink);
}

void Drawing::save(const std::string &fileName, const std::string &metadata) const
{
    if (!isDeep()) {
        savePicture(m_picture, fileName, isPngName(fileName) ? metadata : std::string());
        return;
    }
    if (!isPngName(fileName))
        throw UserError("depth 16 is written as PNG: give a name ending in .png, not " +
                        printable(fileName));
    saveDeepPng(deepLevels(), m_picture.width(), m_picture.height(), fileName, metadata);
}

} // namespace glass
