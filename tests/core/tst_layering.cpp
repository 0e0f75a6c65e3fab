// The folders depend on each other in one direction only:
//   common and every */core -> controls -> windowservices -> subsystems' windows -> shell.
// A change that includes a header against that direction fails here, with the
// file and the include named.
#include "core/testdb.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

enum Layer { Core = 0, Controls = 1, WindowServices = 2, Subsystem = 3, Shell = 4, Tool = 5 };

// The layer of a path below src/ ("catalogue/core/x.h" is core).
Layer layerOf(const QString &relative) {
  const QStringList parts = relative.split(QLatin1Char('/'));
  if (parts.size() >= 2 && parts.at(1) == QLatin1String("core"))
    return Core;
  const QString top = parts.value(0);
  if (top == QLatin1String("common"))
    return Core;
  if (top == QLatin1String("controls"))
    return Controls;
  if (top == QLatin1String("windowservices"))
    return WindowServices;
  if (top == QLatin1String("shell"))
    return Shell;
  if (top == QLatin1String("tools") || top == QLatin1String("admin") || top == QLatin1String("updater"))
    return Tool;
  return Subsystem;
}

} // namespace

class TestLayering : public QObject {
  Q_OBJECT

private slots:
  void includesPointDownwards() {
    const QString src = sourcePath(QStringLiteral("src"));
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QStringList wrong;
    int files = 0;
    QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString relative = QDir(src).relativeFilePath(path);
      const Layer from = layerOf(relative);
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      ++files;
      auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
      while (matches.hasNext()) {
        const QString target = matches.next().captured(1);
        if (!QFile::exists(src + QLatin1Char('/') + target))
          continue; // generated headers and headers beside the file
        const Layer to = layerOf(target);
        // Tools link the core only (the build decides what they may use).
        const bool allowed = from == Tool ? (to == Core || target.section(QLatin1Char('/'), 0, 0) == relative.section(QLatin1Char('/'), 0, 0)) : (to <= from && (to != Shell || from == Shell));
        if (!allowed)
          wrong << relative + QStringLiteral(" includes ") + target;
      }
    }
    QVERIFY(files > 50);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
  }
};

QTEST_APPLESS_MAIN(TestLayering)
#include "tst_layering.moc"
