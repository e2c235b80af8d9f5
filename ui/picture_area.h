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
    explicit PictureArea(QWidget *parent = nullptr);

    Raster &picture() { return m_picture; }
    const Raster &picture() const { return m_picture; }

    // Shows the picture as it is now, at its current size.
    void showPicture();

private:
    Raster m_picture{600, 600};
};

} // namespace glass
