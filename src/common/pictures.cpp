/*
 * Moves encoded pictures between database columns, files and QImage. The loaders share one
 * single-row lookup and pass its bytes to DecodePicture, which throws when they do not decode;
 * they differ in how they treat an empty value. SavePic stores the bytes as it gets them, so the
 * format and size limits hold for bytes that went through ReadPictureFile first. The logo loader
 * returns nothing and leaves its result in the global CompanyLogoImage.
 */
#include "common/pictures.h"

#include "common/appvalues.h"
#include "common/records.h"
#include "common/zverror.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSqlQuery>

namespace TLib {

namespace {
// The value of the picture column, or a null QVariant when there is no row.
QVariant readPictureValue(const QString &tableName, const QString &fieldName, const QString &idName,
                          const QVariant &id) {
  // Placeholders can stand for values only, so the names are pasted in and must be program
  // constants; the id is bound.
  auto query = RunQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(fieldName, tableName, idName), {id});
  return query->isValid() ? query->value(0) : QVariant();
}
} // namespace

bool SavePic(const QByteArray &pic, const QString &tableName, const QString &fieldName, const QString &idName,
             const QVariant &id) {
  try {
    const qint64 matches =
        ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(tableName, idName), {id}).toLongLong();
    // A zero-length blob (not NULL) marks a cleared picture.
    const QByteArray bytes = pic.isNull() ? QByteArray("", 0) : pic;
    // COUNT(*) gives 0 when the row is absent, so a first save goes to the INSERT.
    if (matches == 1)
      ExecSql(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(tableName, fieldName, idName), {bytes, id});
    else
      ExecSql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(tableName, idName, fieldName), {id, bytes});
    return true;
  } catch (const ZvError &) {
    // The error text is dropped here; the caller learns only that the save failed.
    return false;
  }
}

QByteArray LoadPicBytes(const QString &tableName, const QString &fieldName, const QString &idName,
                        const QVariant &id) {
  const QVariant value = readPictureValue(tableName, fieldName, idName, id);
  return value.isNull() ? QByteArray() : value.toByteArray();
}

QImage DecodePicture(const QByteArray &bytes, const char *format) {
  QImage image;
  if (!image.loadFromData(bytes, format))
    throw ZvError(ZvErrorClass::Picture, QStringLiteral("The picture is not a valid %1 image").arg(QLatin1String(format)));
  return image;
}

std::optional<QImage> LoadPic(const QString &tableName, const QString &fieldName, const QString &idName,
                              const QVariant &id) {
  const QByteArray bytes = LoadPicBytes(tableName, fieldName, idName, id);
  if (bytes.isEmpty())
    return std::nullopt;
  return DecodePicture(bytes, "JPEG");
}

std::optional<QImage> LoadPicPNGImage(const QString &tableName, const QString &fieldName, const QString &idName,
                                      const QVariant &id) {
  const QVariant value = readPictureValue(tableName, fieldName, idName, id);
  if (value.isNull())
    return std::nullopt;
  const QByteArray bytes = value.toByteArray();
  // Unlike LoadPic, a stored but empty value gives an engaged optional holding a null image; only
  // NULL or a missing row gives nullopt.
  if (bytes.isEmpty())
    return QImage();
  return DecodePicture(bytes, "PNG");
}

void LoadCompanyLogo() {
  // Cleared first, so a missing row or a throw below leaves no old logo behind.
  CompanyLogoImage = QImage();
  const QByteArray bytes =
      LoadPicBytes(QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"), QStringLiteral("SettingName"),
                   QStringLiteral("CompanyLogo"));
  if (!bytes.isEmpty())
    CompanyLogoImage = DecodePicture(bytes, "PNG");
}

PictureCheck ReadPictureFile(const QString &path, const char *format, QByteArray *bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return PictureCheck::Unreadable;
  if (file.size() > kMaxPictureBytes)
    return PictureCheck::TooLarge;
  // Asks for one byte past the limit (2097153), which catches a file that grew after the size
  // check or reports no true size.
  QByteArray data = file.read(kMaxPictureBytes + 1);
  if (data.size() > kMaxPictureBytes)
    return PictureCheck::TooLarge;
  if (data.isEmpty())
    return PictureCheck::NotAPicture;

  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // With detection on, the reader would fall back to the content, and a PNG could pass as a JPEG.
  reader.setAutoDetectImageFormat(false);
  if (!reader.canRead())
    return PictureCheck::NotAPicture;
  // The size from the header: a huge picture is refused before it is decoded.
  const QSize size = reader.size();
  if (!size.isValid())
    return PictureCheck::NotAPicture;
  // A side of exactly 4000 passes, 4001 does not.
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
    return PictureCheck::TooLarge;
  // A good header can precede damaged data, so the picture is decoded once as a test and the
  // result dropped.
  if (reader.read().isNull())
    return PictureCheck::NotAPicture;
  buffer.close();
  // Filled only on success; a null pointer asks for the verdict alone.
  if (bytes)
    *bytes = data;
  return PictureCheck::Ok;
}

QString PictureCheckText(PictureCheck check, const char *format) {
  switch (check) {
  case PictureCheck::Ok:
    return QString();
  case PictureCheck::Unreadable:
    return QStringLiteral("فایل تصویر خوانده نشد.");
  case PictureCheck::TooLarge:
    return QStringLiteral("تصویر بزرگ‌تر از حد مجاز است (حداکثر ۲ مگابایت و ۴۰۰۰ نقطه).");
  case PictureCheck::NotAPicture:
    return QStringLiteral("فایل انتخاب‌شده تصویر %1 نیست.").arg(QString::fromLatin1(format));
  }
  return QString();
}

} // namespace TLib
