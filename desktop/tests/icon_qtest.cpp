// The installed scalable icon is the same picture as the window's icon drawn in code.

#include "app/window_icon.h"

#include <QSvgRenderer>
#include <QTest>

#include <cstdlib>

namespace {

// Mean difference per colour channel (0 to 255) and the share of pixels differing by more than a quarter in any
// channel: anti-aliasing makes edges differ a little, a moved or recoloured shape makes whole areas differ.
struct Difference {
    double mean = 0;
    double farPixels = 0;
};

Difference Compare(const QImage& a, const QImage& b)
{
    // `b` must be at least as large as `a`, and `a` must have a pixel: the bounds and the divisor
    // come from `a` alone.
    Difference difference;
    long long total = 0;
    int far = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int channels[] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))};
            int largest = 0;
            for (const int channel : channels) {
                total += channel;
                largest = std::max(largest, channel);
            }
            // The pixel counts once however many of its channels are far off. A difference of
            // exactly 64 does not count.
            if (largest > 64) {
                ++far;
            }
        }
    }
    const double pixels = static_cast<double>(a.width()) * a.height();
    // Four channels were summed for each pixel. If one pixel of 100 differs by 80 in red alone,
    // the mean is 80 / 400 = 0.2 and the far share 0.01, which the test already refuses.
    difference.mean = total / (pixels * 4);
    difference.farPixels = far / pixels;
    return difference;
}

QImage RenderSvg(QSvgRenderer& renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined bytes, so what the SVG leaves uncovered would otherwise compare
    // as noise.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // The painter lets go of the image before its pixels are converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class IconTest : public QObject {
    Q_OBJECT

private slots:
    void scalableIconMatchesWindowIcon_data()
    {
        // QTest runs this function first, then the test of the same name without "_data" once for
        // each row.
        QTest::addColumn<int>("size");
        QTest::newRow("window size") << 128;
        QTest::newRow("large") << 256;
        QTest::newRow("menu size") << 48;
    }

    void scalableIconMatchesWindowIcon()
    {
        QFETCH(int, size);
        QSvgRenderer renderer(QStringLiteral(QUORRIN_SCALABLE_ICON));
        QVERIFY2(renderer.isValid(), "the scalable icon does not load");
        QCOMPARE(renderer.defaultSize(), QSize(128, 128));

        const QImage drawn = quorrin::RenderWindowIcon(size).convertToFormat(QImage::Format_ARGB32);
        const QImage scalable = RenderSvg(renderer, size);
        const Difference difference = Compare(drawn, scalable);
        // Printed before the checks, so that a failing size still shows its figures.
        qInfo("size %d: mean difference %.2f, far pixels %.2f %%", size, difference.mean, difference.farPixels * 100);
        QVERIFY2(difference.mean < 2.0, "the scalable icon's colours differ from the window icon's");
        // At 48 x 48 there are 2304 pixels, so 23 far ones pass and 24 fail.
        QVERIFY2(difference.farPixels < 0.01, "the scalable icon's shapes differ from the window icon's");
    }

    void renderedIconHasItsSizeAndTransparentCorners()
    {
        // At 16 the middle is read at (8, 12), low enough to lie on the folder.
        for (const int size : {16, 48, 256}) {
            const QImage icon = quorrin::RenderWindowIcon(size);
            QCOMPARE(icon.size(), QSize(size, size));
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(icon.pixel(size - 1, 0)), 0);
            // The folder fills the middle.
            QCOMPARE(qAlpha(icon.pixel(size / 2, size * 3 / 4)), 255);
        }
    }
};

// Only a QCoreApplication is made, so the icon has to be drawn without a display.
QTEST_GUILESS_MAIN(IconTest)
#include "icon_qtest.moc"
