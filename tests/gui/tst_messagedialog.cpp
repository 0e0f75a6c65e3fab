// The program's message dialog: pictures, button captions and the answer for
// every way of ending it; and the test-mode answers of the seams.
#include "gui/modaldriver.h"
#include "windowservices/messagedialog.h"
#include "windowservices/qttexts.h"
#include "windowservices/seams.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

// Qt Test keeps data columns as QVariant, so both enums must be known to the metatype system
// before addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(ZvMsgType)
Q_DECLARE_METATYPE(ZvMsgButton)

namespace {
// What the driver sees while the box is open. It is copied out because TLib::Message() returns
// only after the box has ended.
struct SeenDialog {
  QStringList visibleImages;
  QString text;
  QString button1, button2;
  bool button2Visible = false;
  // Starts at the value the test rejects, so a hook that never ran is noticed.
  bool closeBox = true;
  QString title;
  QString focusedBeforeEnter;
};
} // namespace

class TstMessageDialog : public QObject {
  Q_OBJECT
private slots:
  // Most tests here drive real dialogs; testModeRecordsAndAnswers() turns the test mode on for
  // itself and off again.
  void init() { Seams::setTestMode(false); }

  void answers_data();
  void answers();
  void threeButtons_data();
  void threeButtons();
  void sizesToItsText();
  void fileDialogsReadLeftToRight();
  void pictures_data();
  void pictures();
  void testModeRecordsAndAnswers();
  void withoutMnemonic_data();
  void withoutMnemonic();
  void qtButtonsWithoutMnemonics();
};

// The column "how" names the way of ending the box: a key, a sequence of Tabs, closing, or else
// the object name of the button to click.
void TstMessageDialog::answers_data() {
  QTest::addColumn<ZvMsgButton>("buttons");
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("expected");

  QTest::newRow("YesNo Enter") << ZvMsgButton::YesNo << "enter" << true;
  QTest::newRow("YesNo keypad Enter") << ZvMsgButton::YesNo << "keypad-enter" << true;
  QTest::newRow("YesNo Esc") << ZvMsgButton::YesNo << "esc" << false;
  QTest::newRow("YesNo Yes button") << ZvMsgButton::YesNo << "bitbtn2" << true;
  QTest::newRow("YesNo No button") << ZvMsgButton::YesNo << "bitbtn1" << false;
  QTest::newRow("YesNo Tab to No, Enter") << ZvMsgButton::YesNo << "tab-enter" << false;
  // Only two buttons take part, so the focus goes Yes, No and back to Yes.
  QTest::newRow("YesNo Tab twice, back on Yes, Enter") << ZvMsgButton::YesNo << "tab-tab-enter" << true;
  QTest::newRow("YesNo focus on no button, Enter") << ZvMsgButton::YesNo << "nofocus-enter" << true;
  QTest::newRow("YesNo closed otherwise") << ZvMsgButton::YesNo << "close" << false;
  // An Ok box answers false however it ends, even by its own button: true is kept for a Yes.
  QTest::newRow("Ok Enter") << ZvMsgButton::Ok << "enter" << false;
  QTest::newRow("Ok Esc") << ZvMsgButton::Ok << "esc" << false;
  QTest::newRow("Ok button") << ZvMsgButton::Ok << "bitbtn1" << false;
}

// The driver is given its steps first, because TLib::Message() blocks. The first hook records the
// box, the queued step then ends it, and the checks run after the call has returned.
void TstMessageDialog::answers() {
  QFETCH(ZvMsgButton, buttons);
  QFETCH(QString, how);
  QFETCH(bool, expected);

  ModalDriver driver(3000);
  SeenDialog seen;
  driver.onSeen = [&seen](QWidget *modal) {
    seen.text = ModalDriver::textOf(modal);
    seen.button1 = modal->findChild<QPushButton *>("bitbtn1")->text();
    auto *b2 = modal->findChild<QPushButton *>("bitbtn2");
    seen.button2 = b2->text();
    seen.button2Visible = b2->isVisible();
    seen.closeBox = modal->windowFlags() & Qt::WindowCloseButtonHint;
    seen.title = modal->windowTitle();
  };
  // Turns the row's word into one step; a word that matches none of the cases falls through to
  // clickButton() as a button name.
  if (how == "enter")
    driver.then(ModalDriver::pressKey(Qt::Key_Return));
  else if (how == "keypad-enter")
    driver.then(ModalDriver::pressKey(Qt::Key_Enter, Qt::KeypadModifier));
  else if (how == "esc")
    driver.then(ModalDriver::pressKey(Qt::Key_Escape));
  else if (how == "close")
    driver.then(ModalDriver::closeWindow());
  else if (how.startsWith("tab-"))
    driver.then([how, &seen](QWidget *modal) {
      // "tab-enter" holds "tab-" once and "tab-tab-enter" twice, which gives the number of Tab
      // presses. The focus widget is asked for anew each time, since every press moves it.
      for (int tabs = how.count("tab-"); tabs > 0; --tabs)
        QTest::keyClick(modal->focusWidget(), Qt::Key_Tab);
      // Noted just before Enter, as afterwards the box is gone. It shows that No was reached by
      // focus and not answered by chance.
      seen.focusedBeforeEnter = modal->focusWidget() ? modal->focusWidget()->objectName() : QString();
      QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
  else if (how == "nofocus-enter")
    driver.then([](QWidget *modal) {
      // With no button focused the key goes to the dialog itself, and its default button, Yes, has
      // to answer.
      modal->focusWidget()->clearFocus();
      QTest::keyClick(modal, Qt::Key_Return);
    });
  else
    driver.then(ModalDriver::clickButton(how));

  const bool answer =
      TLib::Message(QStringLiteral("آیا ادامه می‌دهید؟"), ZvMsgType::Warning, buttons);
  // Checked first: after a timeout the answer would not come from the step under test.
  QVERIFY(!driver.timedOut());
  // One call must show one box; a second would raise the count.
  QCOMPARE(driver.seenCount(), 1);
  QCOMPARE(driver.seenNames().value(0), QStringLiteral("AMessageDlgForm"));
  QCOMPARE(answer, expected);
  if (how == "tab-enter")
    QCOMPARE(seen.focusedBeforeEnter, QStringLiteral("bitbtn1"));
  QCOMPARE(seen.text, QStringLiteral("آیا ادامه می‌دهید؟"));
  QVERIFY(!seen.closeBox);
  QVERIFY(seen.title.isEmpty());
  // bitbtn1 serves two purposes: it is No beside a Yes, and the single confirming button of an Ok
  // box, where bitbtn2 is hidden.
  if (buttons == ZvMsgButton::YesNo) {
    QCOMPARE(seen.button1, QStringLiteral("خیر"));
    QCOMPARE(seen.button2, QStringLiteral("بلي"));
    QVERIFY(seen.button2Visible);
  } else {
    QCOMPARE(seen.button1, QStringLiteral("تاييد"));
    QVERIFY(!seen.button2Visible);
  }
}

// Here Esc and closing mean Cancel, not No, so a caller can tell a refusal from a withdrawal; the
// two-button box has only false for both.
void TstMessageDialog::threeButtons_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("expected");
  QTest::newRow("Enter") << "enter" << int(ZvAnswer::Yes);
  QTest::newRow("Yes button") << "bitbtn2" << int(ZvAnswer::Yes);
  QTest::newRow("No button") << "bitbtn1" << int(ZvAnswer::No);
  QTest::newRow("Cancel button") << "bitbtn3" << int(ZvAnswer::Cancel);
  QTest::newRow("Esc") << "esc" << int(ZvAnswer::Cancel);
  QTest::newRow("closed otherwise") << "close" << int(ZvAnswer::Cancel);
  QTest::newRow("Tab to No, Enter") << "tab-enter" << int(ZvAnswer::No);
  // The third button joins the Tab order, so the second Tab lands on Cancel where the two-button
  // box is back on Yes.
  QTest::newRow("Tab twice to Cancel, Enter") << "tab-tab-enter" << int(ZvAnswer::Cancel);
}

// Works like answers(), but through MessageChoice(), which returns the ZvAnswer itself.
void TstMessageDialog::threeButtons() {
  QFETCH(QString, how);
  QFETCH(int, expected);
  ModalDriver driver(3000);
  QStringList captions;
  driver.onSeen = [&captions](QWidget *modal) {
    // Only visible buttons are collected, in the order Yes, No, Cancel, so the final comparison
    // proves both the captions and that all three are shown.
    for (const char *name : {"bitbtn2", "bitbtn1", "bitbtn3"})
      if (modal->findChild<QPushButton *>(name)->isVisible())
        captions << modal->findChild<QPushButton *>(name)->text();
  };
  if (how == "enter")
    driver.then(ModalDriver::pressKey(Qt::Key_Return));
  else if (how == "esc")
    driver.then(ModalDriver::pressKey(Qt::Key_Escape));
  else if (how == "close")
    driver.then(ModalDriver::closeWindow());
  else if (how.startsWith("tab-"))
    driver.then([how](QWidget *modal) {
      for (int tabs = how.count("tab-"); tabs > 0; --tabs)
        QTest::keyClick(modal->focusWidget(), Qt::Key_Tab);
      QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
  else
    driver.then(ModalDriver::clickButton(how));
  const ZvAnswer answer = TLib::MessageChoice(QStringLiteral("پشتیبان گرفته شود؟"), ZvMsgType::Warning);
  QVERIFY(!driver.timedOut());
  QCOMPARE(int(answer), expected);
  QCOMPARE(captions, (QStringList{"بلي", "خیر", "انصراف"}));
}

// A short text keeps the small box; a long one makes it taller, a long file
// name wider, and nothing of either is cut.
void TstMessageDialog::sizesToItsText() {
  // One dialog takes all the texts in turn, so each size is also worked out on a box already
  // resized for the text before.
  TAMessageDlgForm dialog;
  dialog.setMessage(QStringLiteral("ذخیره شد."), ZvMsgType::Information, ZvMsgButton::Ok);
  // The smallest size; the longer texts below may only grow from it.
  QCOMPARE(dialog.size(), QSize(339, 119));
  const QString path = QStringLiteral("/media/usb/BackUp/DatabaseBackup_Zerovan_Pelarin_1405_10_12_163000.zip");
  // The trailing space keeps the repeated sentences apart, so the text can wrap between words.
  const QString sentence = QStringLiteral("اطلاعات نسخه پایگاه داده این پشتیبان با نسخه فعلی یکسان نیست و ");
  // The three cases are a result with a file name, six sentences that need many lines, and a text
  // with markup and an ampersand.
  for (const QString &text : {QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!\n") + path, sentence.repeated(6),
                              QStringLiteral("<b>نه</b> & ") + path}) {
    dialog.setMessage(text, ZvMsgType::Information, ZvMsgButton::Ok);
    QLabel *label = dialog.textLabel();
    QCOMPARE(label->text(), text);
    // The height the wrapped text needs at the label's present width must not exceed the height
    // the label has; otherwise lines would be cut.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(text));
    QVERIFY(dialog.width() >= 339 && dialog.height() >= 119);
    // A file name must fit on one line, so the width is measured against it. The sentences can
    // wrap, so for them the box has to become taller than 119.
    if (text.contains(path))
      QVERIFY(label->width() >= QFontMetrics(label->font()).horizontalAdvance(path));
    else
      QVERIFY(dialog.height() > 119);
  }
  // Plain text shows "<b>" as typed; with Qt's automatic detection the tags would be taken as
  // formatting and vanish from the message.
  QCOMPARE(dialog.textLabel()->textFormat(), Qt::PlainText);
}

// In a right-to-left program the file dialogs are laid out left to right, so
// a path keeps its leading "/" and a size reads "38 KiB"; cancelled, they answer empty.
void TstMessageDialog::fileDialogsReadLeftToRight() {
  // This holds for the whole application, so the tests that follow in this run are right to left
  // as well.
  QApplication::setLayoutDirection(Qt::RightToLeft);
  // The three passes are open, save and choose folder.
  for (int kind = 0; kind < 3; ++kind) {
    ModalDriver driver(3000);
    // Starts as the opposite of what is expected, so an unread direction fails.
    Qt::LayoutDirection direction = Qt::RightToLeft;
    driver.then([&direction](QWidget *modal) {
      direction = modal->layoutDirection();
      qobject_cast<QDialog *>(modal)->reject();
    });
    const QString chosen = kind == 0   ? Seams::getOpenFileName(nullptr, "open", QDir::tempPath())
                           : kind == 1 ? Seams::getSaveFileName(nullptr, "save", QDir::tempPath())
                                       : Seams::getExistingDirectory(nullptr, "folder", QDir::tempPath());
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{"FileDialog"});
    QCOMPARE(direction, Qt::LeftToRight);
    QVERIFY(chosen.isEmpty());
  }
}

// A Confirmation has no picture at all, which the empty name stands for.
void TstMessageDialog::pictures_data() {
  QTest::addColumn<ZvMsgType>("type");
  QTest::addColumn<QString>("picture");
  QTest::newRow("Error") << ZvMsgType::Error << "ErrorImage";
  QTest::newRow("Warning") << ZvMsgType::Warning << "WarningImage";
  QTest::newRow("Information") << ZvMsgType::Information << "InformationImage";
  QTest::newRow("Confirmation") << ZvMsgType::Confirmation << "";
}

void TstMessageDialog::pictures() {
  QFETCH(ZvMsgType, type);
  QFETCH(QString, picture);
  TAMessageDlgForm dialog;
  dialog.setMessage(QStringLiteral("پیام"), type, ZvMsgButton::YesNo);
  QStringList visible;
  // These are object names and must match the dialog's own, spelling included: a name that is not
  // found gives a null pointer in the next line.
  for (const char *name : {"ErrorImage", "WarningImage", "InformationImage", "ConfrimationImage"})
    if (dialog.findChild<QLabel *>(name)->isVisibleTo(&dialog))
      visible << QString::fromLatin1(name);
  QCOMPARE(visible, picture.isEmpty() ? QStringList() : QStringList{picture});
  QCOMPARE(dialog.size(), QSize(339, 119));
  QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
  QVERIFY(dialog.textLabel()->wordWrap());
}

// Runs without any real dialog: answers are queued ahead, each call takes its own, and every call
// is recorded.
void TstMessageDialog::testModeRecordsAndAnswers() {
  Seams::setTestMode(true);
  Seams::clear();
  Seams::queueMessageAnswer(true);
  // "second" uses up this answer although it returns false. If it stayed in the queue, "third"
  // would return true and fail below.
  Seams::queueMessageAnswer(true); // an Ok message never answers Yes, even when told to
  QVERIFY(TLib::Message("first", ZvMsgType::Information, ZvMsgButton::YesNo));
  QVERIFY(!TLib::Message("second", ZvMsgType::Error, ZvMsgButton::Ok));
  QVERIFY(!TLib::Message("third", ZvMsgType::Warning, ZvMsgButton::YesNo)); // queue empty: No
  QCOMPARE(Seams::shownTexts(), (QStringList{"first", "second", "third"}));
  // Entry 1 is "second"; the record keeps its icon and buttons as int, hence the casts.
  QCOMPARE(Seams::shown().at(1).icon, int(ZvMsgType::Error));
  QCOMPARE(Seams::shown().at(1).buttons, int(ZvMsgButton::Ok));

  // Plain boxes answer their escape button when nothing is queued.
  QCOMPARE(Seams::messageBox(nullptr, QMessageBox::Warning, "t", "q",
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
           QMessageBox::Cancel);
  // Boxes have a queue of their own, filled with Qt's standard buttons and not with true or false.
  Seams::queueBoxAnswer(QMessageBox::Yes);
  QCOMPARE(Seams::messageBox(nullptr, QMessageBox::Warning, "t", "q", QMessageBox::Yes | QMessageBox::No),
           QMessageBox::Yes);
  Seams::queueFileName("/tmp/a.zip");
  QCOMPARE(Seams::getOpenFileName(nullptr, "open", "/tmp", "Zip files (*.zip)"),
           QStringLiteral("/tmp/a.zip"));
  // The one queued name has been used by the call before, so this one answers as if cancelled.
  QVERIFY(Seams::getSaveFileName(nullptr, "save").isEmpty());
  // Every call adds an entry: messages 0 to 2, boxes 3 and 4, then the open dialog as number 5.
  QCOMPARE(Seams::shown().at(5).filter, QStringLiteral("Zip files (*.zip)"));
  Seams::clear();
  QVERIFY(Seams::shown().isEmpty());
  Seams::setTestMode(false);
}

void TstMessageDialog::withoutMnemonic_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("leading") << QStringLiteral("&بله") << QStringLiteral("بله");
  QTest::newRow("inside a word") << QStringLiteral("ب&له") << QStringLiteral("بله");
  // The bracketed key goes as a whole, with the space before it: dropping only the ampersand would
  // leave "(Y)" in the caption.
  QTest::newRow("Latin key in brackets") << QStringLiteral("بله (&Y)") << QStringLiteral("بله");
  // In Qt a doubled ampersand stands for a visible one, so the pair must stay doubled for the
  // button to show it, while the single one goes.
  QTest::newRow("escaped ampersand stays")
      << QStringLiteral("ذخیره && &بستن") << QStringLiteral("ذخیره && بستن");
  QTest::newRow("none") << QStringLiteral("خیر") << QStringLiteral("خیر");
}

void TstMessageDialog::withoutMnemonic() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(TLib::WithoutMnemonic(text), expected);
}

// The standard boxes' and button boxes' Persian captions come without the
// mnemonic whose underline breaks the joining of the letters.
void TstMessageDialog::qtButtonsWithoutMnemonics() {
  // Loaded but not installed: it serves only to read Qt's own wording, next to what the program
  // shows.
  QTranslator raw;
  if (!raw.load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QSKIP("Qt's Persian translation is not installed");
  QVERIFY(TLib::InstallQtTexts());

  // The boxes are made after InstallQtTexts(), because a button takes its caption when it is
  // created.
  QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("q"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  QList<QAbstractButton *> all = box.buttons() + buttons.buttons();
  // Three buttons from each box; a smaller number would mean that the loop checks less than
  // intended.
  QCOMPARE(all.size(), 6);
  int persian = 0;
  for (QAbstractButton *button : all) {
    // A copy is needed, since remove() changes the string in place. With the doubled ampersands
    // gone, one that is left marks a mnemonic.
    QString text = button->text();
    QVERIFY2(!text.remove(QLatin1String("&&")).contains(u'&'), qPrintable(button->text()));
    // Counts captions with at least one letter of the Arabic block, so a caption left in English
    // makes the sum smaller than 6.
    persian += button->text().contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))) ? 1 : 0;
  }
  QCOMPARE(persian, all.size());
  // Qt's own Persian "Yes" carries the mnemonic; the box shows it without.
  const QString qtYes = raw.translate("QPlatformTheme", "&Yes");
  // Confirms the premise: without a mnemonic in Qt's text, the comparison below would pass even if
  // nothing were removed.
  QVERIFY2(qtYes.contains(u'&'), qPrintable(qtYes));
  QCOMPARE(box.button(QMessageBox::Yes)->text(), TLib::WithoutMnemonic(qtYes));
}

QTEST_MAIN(TstMessageDialog)
#include "tst_messagedialog.moc"
