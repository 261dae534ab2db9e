/*
 * Draws the program's icon with vector shapes in a fixed 128-unit square and turns it into
 * pictures. The painting routine lays its layers back to front, so each later shape covers part of
 * the earlier ones. The image routine supplies a transparent canvas and a scaled painter, and the
 * pixmap routine wraps its result at 128 pixels.
 */
#include "app/window_icon.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quorrin {
namespace {

// A small landscape photograph with a white border, centred on the origin.
void DrawPhoto(QPainter& painter, const QRectF& frame)
{
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(frame, 4, 4);

    // The 6-unit inset leaves the white border: a 68 × 52 frame holds a 56 × 40 picture.
    const QRectF picture = frame.adjusted(6, 6, -6, -6);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(0x5f, 0xb8, 0xf0));
    sky.setColorAt(1, QColor(0xcf, 0xec, 0xff));
    // No pen from here on, so the sky, sun and hills get no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRect(picture);

    painter.setBrush(QColor(0xff, 0xc8, 0x2e));
    painter.drawEllipse(QPointF(picture.right() - 14, picture.top() + 13), 7, 7);

    QPainterPath hills;
    hills.moveTo(picture.bottomLeft());
    hills.lineTo(picture.left(), picture.bottom() - 14);
    hills.lineTo(picture.left() + picture.width() * 0.35, picture.top() + picture.height() * 0.38);
    hills.lineTo(picture.left() + picture.width() * 0.55, picture.bottom() - 18);
    hills.lineTo(picture.left() + picture.width() * 0.72, picture.top() + picture.height() * 0.55);
    hills.lineTo(picture.right(), picture.bottom() - 10);
    hills.lineTo(picture.bottomRight());
    hills.closeSubpath();
    painter.setBrush(QColor(0x3c, 0x9a, 0x4e));
    painter.drawPath(hills);
}

}  // namespace

// Leaves its last pen and brush set on the painter; a caller that goes on drawing must set its
// own.
void PaintWindowIcon(QPainter& painter)
{
    // Folder: back with its tab, then the front flap.
    QPainterPath back;
    back.moveTo(8, 30);
    back.lineTo(8, 112);
    back.lineTo(120, 112);
    back.lineTo(120, 36);
    back.lineTo(60, 36);
    back.lineTo(52, 24);
    back.lineTo(14, 24);
    back.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd9, 0x8c, 0x1f));
    painter.drawPath(back);

    // Two photographs standing in the folder, the back one tilted.
    painter.save();
    // Moves the origin to the photograph's centre before rotating, so it tilts about its own
    // middle. The restore also undoes the pen and brush DrawPhoto sets.
    painter.translate(58, 50);
    painter.rotate(-9);
    DrawPhoto(painter, QRectF(-34, -26, 68, 52));
    painter.restore();
    painter.save();
    painter.translate(72, 58);
    painter.rotate(6);
    DrawPhoto(painter, QRectF(-36, -28, 72, 56));
    painter.restore();

    // Painted after the photographs, so the flap hides their lower parts and they seem to stand
    // inside.
    QLinearGradient front(QPointF(0, 62), QPointF(0, 116));
    front.setColorAt(0, QColor(0xff, 0xd0, 0x5c));
    front.setColorAt(1, QColor(0xf2, 0xa5, 0x2b));
    QPainterPath flap;
    flap.moveTo(4, 66);
    flap.lineTo(124, 66);
    flap.lineTo(116, 116);
    flap.lineTo(12, 116);
    flap.closeSubpath();
    painter.setBrush(front);
    painter.setPen(QPen(QColor(0xb8, 0x6e, 0x10), 2));
    painter.drawPath(flap);

    // A calendar-day badge: the program files by date.
    const QRectF badge(84, 76, 32, 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(badge, 5, 5);
    painter.setBrush(QColor(0xd6, 0x3a, 0x2f));
    painter.drawRoundedRect(QRectF(badge.left(), badge.top(), badge.width(), 10), 5, 5);
    // Squares off the header's lower corners, which the 5-unit radius rounded; its top corners
    // still follow the badge.
    painter.drawRect(QRectF(badge.left(), badge.top() + 5, badge.width(), 5));
    painter.setBrush(QColor(0x44, 0x44, 0x44));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Squares of 5 at a step of 8 leave gaps of 3: the columns start at x = 90, 98 and
            // 106.
            painter.drawRect(QRectF(badge.left() + 6 + column * 8, badge.top() + 15 + row * 8, 5, 5));
        }
    }
}

QImage RenderWindowIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the background must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The divisor is floating-point: size 64 gives 0.5, where integer division would give 0.
    painter.scale(size / 128.0, size / 128.0);
    PaintWindowIcon(painter);
    painter.end();
    return image;
}

QPixmap MakeWindowIcon() { return QPixmap::fromImage(RenderWindowIcon(128)); }

}  // namespace quorrin
