#pragma once

#include "picture/colour_picture.h"
#include "picture/raster.h"

#include <QScrollArea>

namespace glass {

// The image area: shows the picture at its top-left corner, at its own size (1:1), doubled
// (2:1, each pixel a 2 x 2 block) or fitted to the area. A picture larger than the area scrolls
// inside it; around a smaller one the window background shows.
class PictureArea : public QScrollArea
{
    Q_OBJECT

public:
    enum class Zoom { Fit, Actual, Double };

    // Shows `picture`, which outlives the area, at 1:1.
    PictureArea(const Raster &picture, QWidget *parent);

    // Shows the picture as it is now, at its current size; a colour drawing's `colour` in its
    // place.
    void showPicture(const ColourPicture *colour = nullptr);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // The size the picture is shown at.
    QSize shownSize() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh(); // the picture shown again, as it is now

    const Raster &m_picture;
    const ColourPicture *m_colour = nullptr;
    Zoom m_zoom = Zoom::Actual;
};

} // namespace glass
