#pragma once
// An outside text that a label taking rich text would draw as markup: a red heading and a
// picture from the local disk. A window that shows outside text as plain text shows its
// characters and draws neither.
//
// Header only: it needs Qt's GUI module, which test_support does not link.
#include <QColor>
#include <QImage>

#include <string>

namespace vqtest {

struct ForgedMarkup {
  // Writes the picture, solid green, into aFolder.
  explicit ForgedMarkup(const std::string& aFolder) : Picture(aFolder + "/forged.png") {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    image.save(QString::fromStdString(Picture), "PNG");
    Text = "<h1 style=color:red>x</h1><img src=" + Picture + ">";
  }

  // Whether aShown holds a pixel of the heading's red or of the picture's green.
  [[nodiscard]] static bool Drawn(const QImage& aShown) {
    for (int y = 0; y < aShown.height(); ++y) {
      for (int x = 0; x < aShown.width(); ++x) {
        const QColor c = aShown.pixelColor(x, y);
        if ((c.red() > 220 && c.green() < 40 && c.blue() < 40) || (c.green() > 220 && c.red() < 40 && c.blue() < 40))
          return true;
      }
    }
    return false;
  }

  std::string Picture;
  std::string Text;
};

}  // namespace vqtest
