// Keeping left-to-right pieces whole inside Persian text. A code, a number
// with separators, a phone, a card number, an IBAN, a path, a file name, a
// size or a date put into a right-to-left sentence reorders ("6037-9912" comes
// out as "9912-6037", a folder's leading "/" moves to its end) unless it is
// isolated. Every text composed for a window, a message or a printed page
// isolates such a piece with these.
#pragma once

#include <QString>

namespace TLib {

// Left-to-right isolate (U+2066) before and pop directional isolate (U+2069)
// after: the piece keeps its own order and its letters whatever surrounds it.
// An empty text stays empty.
QString IsolateLtr(const QString &text);

// The IBAN as shown and printed: "IR" before the 24 digits the settings keep;
// a text of another shape (one stored with its "IR") as it is. Not isolated:
// put it into a sentence through IsolateLtr.
QString IbanText(const QString &storedDigits);

// A text with every isolate and embedding mark removed (what a test or a log
// compares).
QString WithoutDirectionMarks(QString text);

} // namespace TLib
