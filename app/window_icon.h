#pragma once
// The program's icon, drawn in code: a photograph on a folder. The window shows it at 128 × 128 pixels; the
// installed icons are rendered from the same drawing at other sizes, and desktop/example.quorrin.Photo.svg repeats the
// drawing as a vector picture.

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace quorrin {

// Paints the icon onto a 128 × 128 canvas (scale the painter for other sizes). Needs no application object.
void PaintWindowIcon(QPainter& painter);

// The icon as a square picture of size × size pixels with a transparent background.
QImage RenderWindowIcon(int size);

// The window's icon, 128 × 128 pixels. Needs a QGuiApplication.
QPixmap MakeWindowIcon();

}  // namespace quorrin
