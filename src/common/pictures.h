// Pictures kept inside the database: user photographs (Users.Pic) and the
// company logo (the Setting row CompanyLogo, column BINARYVALUE). The bytes are
// stored unchanged in the picture's own format; an empty value means none.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

namespace TLib {

// Stores the encoded picture bytes (empty = no picture) in the row whose idName
// equals id: updates it when exactly one row matches, otherwise inserts a row
// holding only the key and the picture. False on any error; never reports.
bool SavePic(const QByteArray &pic, const QString &tableName, const QString &fieldName,
             const QString &idName, const QVariant &id);

// The stored bytes of the row's picture column (empty when none, NULL or no row).
QByteArray LoadPicBytes(const QString &tableName, const QString &fieldName, const QString &idName,
                        const QVariant &id);

// Decodes the stored picture as JPEG; nullopt when the value is empty or there is
// no row. A value that is not a JPEG throws ZvError("EInvalidGraphic").
std::optional<QImage> LoadPic(const QString &tableName, const QString &fieldName, const QString &idName,
                              const QVariant &id);

// Decodes the stored picture as PNG; nullopt when the value is NULL or there is no
// row. Throws ZvError("EInvalidGraphic") when the bytes are not a PNG.
std::optional<QImage> LoadPicPNGImage(const QString &tableName, const QString &fieldName,
                                      const QString &idName, const QVariant &id);

// Refills CompanyLogoImage from the CompanyLogo row (empty when there is none).
// Throws ZvError("EInvalidGraphic") when the stored value is not a PNG.
void LoadCompanyLogo();

// ---- Picture files chosen by the user ------------------------------------------

// The largest picture file taken (a user's photograph, the company logo), and
// its largest side in pixels.
constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
constexpr int kMaxPictureSide = 4000;

enum class PictureCheck { Ok, Unreadable, TooLarge, NotAPicture };
// Reads the file and checks that it is a picture of the format ("JPEG", "PNG")
// within the limits, before decoding all of it; the bytes come back unchanged.
PictureCheck ReadPictureFile(const QString &path, const char *format, QByteArray *bytes);
// The reason shown to the user for a refused file of the format (empty for Ok).
QString PictureCheckText(PictureCheck check, const char *format);

// Decodes bytes in the given format ("JPEG", "PNG"); throws on failure.
QImage DecodePicture(const QByteArray &bytes, const char *format);

} // namespace TLib
