/*
 * Wraps a translator that holds Qt's own catalogue and strips the mnemonics from its answers.
 * InstallQtTexts loads the catalogue first and installs the wrapper only if that worked. From then
 * on Qt's text lookups reach translate(), which sends texts with a mnemonic through
 * WithoutMnemonic.
 */
#include "windowservices/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>

TQtTexts::TQtTexts(QObject *parent) : QTranslator(parent) {}

bool TQtTexts::loadLanguage(const QString &language) {
  return m_qt.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString TQtTexts::translate(const char *context, const char *sourceText, const char *disambiguation,
                            int n) const {
  const QString text = m_qt.translate(context, sourceText, disambiguation, n);
  // Only texts that carry a mnemonic in Qt's own wording are touched.
  if (text.isEmpty() || !sourceText || !QByteArrayView(sourceText).contains('&'))
    return text;
  return TLib::WithoutMnemonic(text);
}

// The catalogue is loaded into m_qt and not into the base class, so emptiness has to be asked
// there.
bool TQtTexts::isEmpty() const {
  return m_qt.isEmpty();
}

namespace TLib {

QString WithoutMnemonic(const QString &text) {
  // A Latin mnemonic in brackets after the Persian word: "بله (&Y)".
  static const QRegularExpression bracketed(QStringLiteral("\\s*\\(&[^&)]\\)"));
  QString out = text;
  // Brackets go first: the loop below would turn "(&Y)" into "(Y)", which the pattern no longer
  // matches.
  out.remove(bracketed);
  QString result;
  result.reserve(out.size());
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i] == u'&') {
      // An escaped ampersand is copied as a pair and skipped whole, so "A && &B" becomes "A && B";
      // a single & at the end is dropped.
      if (i + 1 < out.size() && out[i + 1] == u'&') {
        result += QLatin1String("&&");
        ++i;
      }
      continue;
    }
    result += out[i];
  }
  return result;
}

bool InstallQtTexts() {
  static TQtTexts *texts = nullptr;
  if (texts)
    return true;
  auto *candidate = new TQtTexts(QCoreApplication::instance());
  if (!candidate->loadLanguage(QStringLiteral("fa"))) {
    delete candidate;
    return false;
  }
  // Set only after a successful load, so a failed call can be repeated later.
  texts = candidate;
  QCoreApplication::installTranslator(texts);
  return true;
}

} // namespace TLib
