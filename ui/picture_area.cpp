#include "ui/picture_area.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace glass {

namespace {

// Paints the raster's own bytes: at 1:1 and 2:1 without a copy, each pixel a whole square, and
// only the part that is exposed; fitted smaller, averaged over the pixels each one covers, so no
// dot is lost or aliased; fitted larger, in whole blocks where the scale allows.
class PictureCanvas : public QWidget
{
public:
    PictureCanvas(const Raster &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // `colour`: a colour drawing's picture, shown in place of the grey one.
    void pictureChanged(const ColourPicture *colour)
    {
        m_scaled = QImage();
        m_colour = colour ? colour->bytes() : std::vector<std::uint8_t>();
        m_colourWidth = colour ? colour->width() : 0;
        m_colourHeight = colour ? colour->height() : 0;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QImage image = m_colour.empty()
                                 ? QImage(m_picture.row(0), m_picture.width(), m_picture.height(),
                                          qsizetype(m_picture.stride()), QImage::Format_Grayscale8)
                                 : QImage(m_colour.data(), m_colourWidth, m_colourHeight,
                                          3 * m_colourWidth, QImage::Format_RGB888);
        QPainter painter(this);
        if (size() == image.size()) {
            const QRect exposed = event->rect() & image.rect();
            painter.drawImage(exposed, image, exposed);
            return;
        }
        if (width() < image.width() || height() < image.height()) {
            if (m_scaled.size() != size())
                m_scaled = image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(0, 0, m_scaled);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false); // nearest: whole blocks
        painter.drawImage(rect(), image);
    }

private:
    const Raster &m_picture;
    std::vector<std::uint8_t> m_colour; // a colour picture's bytes, red, green, blue
    int m_colourWidth = 0, m_colourHeight = 0;
    QImage m_scaled; // the fitted picture, kept until the picture or the size changes
};

} // namespace

PictureArea::PictureArea(const Raster &picture, QWidget *parent)
    : QScrollArea(parent), m_picture(picture)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Window); // around a smaller picture
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidgetResizable(false);
    setWidget(new PictureCanvas(m_picture, this));
    showPicture();
}

QSize PictureArea::shownSize() const
{
    const QSize own(m_picture.width(), m_picture.height());
    switch (m_zoom) {
    case Zoom::Actual:
        return own;
    case Zoom::Double:
        return own * 2;
    case Zoom::Fit:
        break;
    }
    // The whole picture in the area, its sides in proportion.
    const double scale = std::min(double(width()) / own.width(), double(height()) / own.height());
    return QSize(std::max(1, int(own.width() * scale)), std::max(1, int(own.height() * scale)));
}

void PictureArea::showPicture(const ColourPicture *colour)
{
    m_colour = colour;
    refresh();
}

void PictureArea::refresh()
{
    auto *canvas = static_cast<PictureCanvas *>(widget());
    canvas->pictureChanged(m_colour);
    canvas->resize(shownSize());
    canvas->update();
}

void PictureArea::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    setHorizontalScrollBarPolicy(zoom == Zoom::Fit ? Qt::ScrollBarAlwaysOff
                                                   : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(zoom == Zoom::Fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    refresh();
}

void PictureArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_zoom == Zoom::Fit)
        refresh();
}

} // namespace glass
