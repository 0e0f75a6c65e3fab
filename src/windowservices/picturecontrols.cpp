/*
 * Fills labels with pictures from two sources: JPEGs compiled into the program and PNG columns of
 * a database row. The compiled-in path registers the resources, searches a folder listing and
 * decodes the picture before it touches the label. The database path leaves the reading to
 * LoadPicPNGImage and turns a ZvError into a message box.
 */
#include "windowservices/picturecontrols.h"

#include "common/pictures.h"
#include "common/zverror.h"
#include "windowservices/messagedialog.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void initPelarinQrc() {
  Q_INIT_RESOURCE(pelarin);
}

namespace TLib {

void InitPictureResources() {
  // The comma expression makes the registration part of a static's initialiser, which C++ runs
  // once however often this is called.
  static const bool done = (initPelarinQrc(), true);
  Q_UNUSED(done);
}

bool LoadJPEGFromRes(const QString &TheJPEG, QLabel *TheImage) {
  InitPictureResources();
  if (!TheImage)
    return false;
  const QDir folder(QStringLiteral(":/JPEG"));
  // Resource paths are case-sensitive, so the stored spelling is looked up in a listing instead of
  // opening TheJPEG directly.
  const QStringList names = folder.entryList(QDir::Files);
  for (const QString &name : names) {
    if (name.compare(TheJPEG, Qt::CaseInsensitive) != 0)
      continue;
    QImage image;
    if (!image.load(folder.filePath(name), "JPEG"))
      return false;
    TheImage->setPixmap(QPixmap::fromImage(image));
    return true;
  }
  return false;
}

void LoadPicPNG(const QString &TableName, const QString &FieldName, const QString &IDName, const QVariant &ID,
                QLabel *TheImage) {
  try {
    const std::optional<QImage> image = LoadPicPNGImage(TableName, FieldName, IDName, ID);
    // No image at all leaves the label alone; a present but null QImage goes on and clears it.
    if (!image || !TheImage)
      return;
    if (image->isNull())
      TheImage->clear();
    else
      TheImage->setPixmap(QPixmap::fromImage(*image));
  } catch (const ZvError &error) {
    Message(QStringLiteral("Error: ") + error.message(), ZvMsgType::Error, ZvMsgButton::Ok);
  }
}

} // namespace TLib
