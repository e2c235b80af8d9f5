#include "ui/picture_area.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace glass {

namespace {

// Paints the raster's own bytes, without a copy, and only the part that is exposed.
class PictureCanvas : public QWidget
{
public:
    PictureCanvas(const Raster &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QImage image(m_picture.row(0), m_picture.width(), m_picture.height(),
                           qsizetype(m_picture.stride()), QImage::Format_Grayscale8);
        QPainter painter(this);
        const QRect exposed = event->rect() & image.rect();
        painter.drawImage(exposed, image, exposed);
    }

private:
    const Raster &m_picture;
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

void PictureArea::showPicture()
{
    widget()->resize(m_picture.width(), m_picture.height());
    widget()->update();
}

} // namespace glass
