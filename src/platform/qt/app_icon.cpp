#include "platform/qt/app_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace utaba::qt {
namespace {

// The picture in `path`, read by Qt's own PNG reader. A reader left to detect the format (as
// an icon given a file name uses) asks every image format plugin whether it knows the file,
// which loads all of them at start-up.
QPixmap ReadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The icon in two renderings of the same picture: 64 x 64 as the template has it, and 256 x 256,
// so that the icon stays sharp where the screen is scaled beyond twice. Each is decoded the
// first time a size asks for it, and only then: a window whose icon is never drawn (the
// offscreen platform) decodes none.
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
                small_ = ReadPng(QStringLiteral(":/utaba/app_icon.png"));
            return small_;
        }
        if (large_.isNull())
            large_ = ReadPng(QStringLiteral(":/utaba/app_icon-256.png"));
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
