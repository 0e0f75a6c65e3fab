/*
 * Seeds customers through the open database connection and imitates a user by sending controls the
 * events and signals that real input would cause. The input helpers deliver these synchronously,
 * so a test can look at the control as soon as they return.
 */
#include "person_fixture.h"

#include "common/connection.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "gui/modaldriver.h"

#include <QApplication>
#include <QFocusEvent>
#include <QtTest>

namespace PersonTest {

void fillPeople() {
  Transaction batch;
  // The names include % and _, wildcards in SQL LIKE, and both kinds of quote; each doubled '' is
  // stored as a single one.
  TLib::ExecSql("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, NationalCode, Mobile, Phone, "
                "Address, CodePosti, Active) VALUES "
                "(1, 1, 'علي رضايي', '0012345679', '09121234567', '02188776655', 'تهران، خيابان آزادي', "
                "'1234567890', 1), "
                "(2, 2, 'شركت 100% سهامي', '10380284790', '09351112233', NULL, NULL, NULL, 1), "
                "(3, 1, 'مريم قزويني', '0451234567', NULL, '0218877', 'قزوين', NULL, 0), "
                "(4, 2, 'فروشگاه \"نور\" و ''ماه''', NULL, '09129998877', NULL, NULL, NULL, 0), "
                "(5, 1, 'a_b', NULL, NULL, NULL, NULL, NULL, 1)");
  TLib::ExecSql("INSERT INTO Factor (FactorId, PersonId, PersonFullName) VALUES (1, 3, 'مريم قزويني')");
  batch.commit();
}

void type(QWidget *control, const QString &text) {
  control->setFocus();
  typeText(control, text);
}

void leave(QWidget *control) {
  // Only the event is sent: the application's focus does not move.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(control, &out);
}

void choose(ZvCombo *box, const QString &text) {
  const int index = box->findText(text);
  // A failure returns from this helper only; the calling test runs on.
  QVERIFY2(index >= 0, qPrintable(text));
  box->setCurrentIndex(index);
  // setCurrentIndex() does not emit activated, which Qt keeps for choices by the user, so it is
  // emitted by hand.
  emit box->activated(index);
}

bool isRed(QWidget *control) {
  return control->property("frameColor").value<QColor>() == TLib::InvalidFrameColor();
}

bool isGreen(QWidget *control) {
  return control->property("frameColor").value<QColor>() == TLib::ValidFrameColor();
}

} // namespace PersonTest
