#pragma once
// The window's icon, drawn in code: a photograph on a folder, 128 × 128 pixels.

#include <QPixmap>

namespace quorrin {

QPixmap MakeWindowIcon();

}  // namespace quorrin
