// Qt's own Persian texts (the standard buttons of boxes and dialogs, the edit
// menus of text fields) without their keyboard mnemonics: the underline of the
// mnemonic splits the joined Persian letters ("بـله").
#pragma once

#include <QString>
#include <QTranslator>

class TQtTexts : public QTranslator {
  Q_OBJECT
public:
  explicit TQtTexts(QObject *parent = nullptr);

  // Loads Qt's translation for the language ("fa") from Qt's translations folder.
  bool loadLanguage(const QString &language);

  QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override;

private:
  QTranslator m_qt;
};

namespace TLib {

// The text without mnemonic markers: "&X" becomes "X", "(&X)" goes, "&&" stays.
QString WithoutMnemonic(const QString &text);

// Installs Qt's Persian texts, without mnemonics, for the whole application
// (once). False when Qt's Persian translation is not installed.
bool InstallQtTexts();

} // namespace TLib
