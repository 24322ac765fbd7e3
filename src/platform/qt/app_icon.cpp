#include "platform/qt/app_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace utaba::qt {
namespace {

// A rendering of the icon from its pixels, decoded when the program was built: reading the
// picture file here would look through every image format plugin Qt has, then decode, before
// the first frame, which shows the icon twice (the window's and the picture control's).
QPixmap FromPixels(const IconPixels& picture) {
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.width,
                       picture.height, QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image);
}

// The icon in two renderings of the same picture: 64 x 64 as the template has it, and 256 x 256,
// so that the icon stays sharp where the screen is scaled beyond twice. Each becomes a pixmap
// the first time a size asks for it, and only then.
class AppIconEngine : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap picture = Rendering(size);
        if (picture.size() != size && !size.isEmpty())
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return picture;
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, picture, &option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), kLarge});
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(kSmall, kSmall), QSize(kLarge, kLarge)};
    }

    QIconEngine* clone() const override { return new AppIconEngine(*this); }
    QString key() const override { return QStringLiteral("UtabaAppIcon"); }

  private:
    static constexpr int kSmall = 64;
    static constexpr int kLarge = 256;

    // The rendering for `size`: the small one up to its own size, else the large one.
    const QPixmap& Rendering(const QSize& size) {
        if (size.width() <= kSmall && size.height() <= kSmall) {
            if (small_.isNull())
                small_ = FromPixels(kAppIconSmall);
            return small_;
        }
        if (large_.isNull())
            large_ = FromPixels(kAppIconLarge);
        return large_;
    }

    QPixmap small_, large_;
};

}  // namespace

QIcon AppIcon() {
    static const QIcon icon(new AppIconEngine);
    return icon;
}

}  // namespace utaba::qt
