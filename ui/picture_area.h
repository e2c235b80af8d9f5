#pragma once

#include "picture/raster.h"

#include <QScrollArea>

namespace glass {

// The image area: shows the picture unscaled at its top-left corner. A picture larger than the
// area scrolls inside it; around a smaller one the window background shows.
class PictureArea : public QScrollArea
{
    Q_OBJECT

public:
    // Shows `picture`, which outlives the area.
    PictureArea(const Raster &picture, QWidget *parent);

    // Shows the picture as it is now, at its current size.
    void showPicture();

private:
    const Raster &m_picture;
};

} // namespace glass
