// Pictures shown in controls: the compiled-in pictures (resources/pelarin.qrc)
// and pictures kept in the database.
#pragma once

#include <QString>
#include <QVariant>

class QLabel;

namespace TLib {

// Registers the compiled-in pictures; safe to call more than once.
void InitPictureResources();

// Puts the compiled-in JPEG picture of that name (compared without regard to
// case, e.g. "NOUSER") into the control. False when there is no such picture or
// it cannot be decoded; the control then keeps what it showed.
bool LoadJPEGFromRes(const QString &TheJPEG, QLabel *TheImage);

// Reads the row's picture column as PNG and puts it into the control; an empty
// value clears the control, a NULL value or a missing row leaves it alone. A
// value that is not a PNG is reported ("Error: " and the error's text) and the
// control keeps what it showed.
void LoadPicPNG(const QString &TableName, const QString &FieldName, const QString &IDName, const QVariant &ID,
                QLabel *TheImage);

} // namespace TLib
