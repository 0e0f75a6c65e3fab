/*
 * Stores encoded images in a table column and reads them back as bytes or decoded. Table and
 * column names are pasted into the SQL text, while the key and the picture are bound. The readers
 * share readPictureValue, and decoding goes through DecodePicture, which throws on bytes it cannot
 * read; SavePic instead turns a ZvError into false.
 */
#include "common/pictures.h"

#include "common/appvalues.h"
#include "common/records.h"
#include "common/zverror.h"

#include <QSqlQuery>

namespace TLib {

namespace {
// The value of the picture column, or a null QVariant when there is no row.
QVariant readPictureValue(const QString &tableName, const QString &fieldName, const QString &idName,
                          const QVariant &id) {
  // RunQuery has already moved to the first row, so the value is read without calling next().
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
    // The bound values change places: the UPDATE takes the picture first, the INSERT the key
    // first.
    if (matches == 1)
      ExecSql(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(tableName, fieldName, idName), {bytes, id});
    else
      ExecSql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(tableName, idName, fieldName), {id, bytes});
    return true;
  } catch (const ZvError &) {
    return false;
  }
}

// No row, NULL and a zero-length value all come back as an empty array; LoadPicPNGImage reads the
// raw value itself because it has to tell them apart.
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
  // A row with a zero-length value gives a null QImage inside the optional, so a caller must test
  // the image as well as has_value().
  if (bytes.isEmpty())
    return QImage();
  return DecodePicture(bytes, "PNG");
}

void LoadCompanyLogo() {
  // Emptied before the read, so a missing row or an exception leaves no earlier logo behind.
  CompanyLogoImage = QImage();
  const QByteArray bytes =
      LoadPicBytes(QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"), QStringLiteral("SettingName"),
                   QStringLiteral("CompanyLogo"));
  if (!bytes.isEmpty())
    CompanyLogoImage = DecodePicture(bytes, "PNG");
}

} // namespace TLib
