// Novarel, the updater: brings the installation in its program folder up to
// date. With --unattended it runs the same sequence without a window or
// questions (a failed backup stops it), writes its log to standard output and
// exits 0 when the installation is current or was updated, 1 when the update
// failed and 3 when the version file's server was unreachable or answered with
// an error.
#include "common/programfolder.h"
#include "updater/core/updatesequence.h"
#include "updater/novarelform.h"
#include "updater/trustedkey.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

UpdateSequence::Options defaultOptions() {
  UpdateSequence::Options options;
  options.root = ProgramFolder::path();
  options.publicKey = UpdateSignature::TrustedPublicKey();
  return options;
}

int unattended(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  UpdateSequence::Hooks hooks;
  hooks.log = [](const QString &line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  const UpdateSequence::Outcome outcome = UpdateSequence::Run(defaultOptions(), hooks);
  switch (outcome) {
  case UpdateSequence::Outcome::Current:
  case UpdateSequence::Outcome::Updated:
    return 0;
  case UpdateSequence::Outcome::ServerUnavailable:
    return 3;
  case UpdateSequence::Outcome::Failed:
    break;
  }
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--unattended") == 0)
      return unattended(argc, argv);

  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  for (const char *face : {"Vazirmatn-Regular.ttf", "Vazirmatn-Bold.ttf"}) {
    const QString file = ProgramFolder::filePath(QStringLiteral("Tools/Font/") + QLatin1String(face));
    if (QFileInfo::exists(file))
      QFontDatabase::addApplicationFont(file);
  }
  QFont font(QStringLiteral("Vazirmatn"), 10);
  QApplication::setFont(font);
  // The toolkit's own buttons ("OK" of the closing box) in Persian, as in Pelarin.
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  TNovarelForm form(defaultOptions());
  form.show();
  return app.exec();
}
