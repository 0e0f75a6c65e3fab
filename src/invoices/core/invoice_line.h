// Arithmetic of one invoice line, in 64-bit integers only: gross, discount in
// Rials or per cent, tax at the TaxValue rate (a decimal percentage) rounded
// half to even, and the line total. Anything that would overflow, a discount
// above the gross or above 100 %, and a quantity of 0 or less are refused
// with the message the editor shows.
#pragma once

#include "common/invoicekinds.h"
#include "common/taxrate.h"

#include <QString>
#include <optional>

namespace Invoices {

enum FactorKind : int {
  Sale = InvoiceKinds::Sale,
  Purchase = InvoiceKinds::Purchase,
  ProForma = InvoiceKinds::ProForma,
  SaleReturn = InvoiceKinds::SaleReturn
};
enum PrintType : int { Official = 1, Unofficial = 2 };
enum class DiscountUnit : int { Rial = 1, Percent = 2 };

// Texts shown by the editor and the actions on invoices.
namespace Msg {
inline const QString NoStock = QStringLiteral("موجودی کافی برای این محصول وجود ندارد!");
inline const QString DiscountAboveGross = QStringLiteral("مبلغ تخفیف بیشتر از قیمت کالا/خدمات است.");
inline const QString DiscountAbove100 = QStringLiteral("تخفیف بیشتر از 100% است.");
inline const QString TotalBelowZero = QStringLiteral("مجموع قیمت فاکتور زیر صفر است.");
inline const QString NoLines = QStringLiteral("لطفا کالا/خدمات را وارد نمایید");
inline const QString DuplicateNumber = QStringLiteral("شماره فاکتور تکراری است!");
inline const QString QuantityNotPositive = QStringLiteral("تعداد باید بیشتر از صفر باشد.");
inline const QString QuantityInvalid = QStringLiteral("تعداد باید عددی صحیح باشد.");
inline const QString QuantityTooLarge = QStringLiteral("تعداد بیش از اندازه بزرگ است.");
inline const QString PriceEmpty = QStringLiteral("قیمت را وارد نمایید.");
inline const QString PriceInvalid = QStringLiteral("قیمت باید عددی صحیح و بدون علامت منفی باشد.");
inline const QString DiscountInvalid = QStringLiteral("تخفیف باید عددی صحیح و بدون علامت منفی باشد.");
inline const QString TooLarge = QStringLiteral("مبلغ این ردیف از بزرگ‌ترین مبلغ قابل ثبت بیشتر است.");
inline const QString SumTooLarge = QStringLiteral("جمع مبالغ فاکتور از بزرگ‌ترین مبلغ قابل ثبت بیشتر است.");
inline const QString BadTaxValue =
    QStringLiteral("نرخ مالیات در تنظیمات برنامه عدد معتبری نیست؛ آن را در تنظیمات اصلاح کنید.");
inline const QString BadOptionTaxRate =
    QStringLiteral("نرخ مالیات این کالا/خدمت عدد معتبری نیست؛ آن را در تعریف کالا اصلاح کنید.");
inline const QString NoGoods = QStringLiteral("کالا/خدمات را انتخاب نمایید.");
// A save of an invoice that another window or station changed or deleted
// since it was opened: nothing is written and the typed values stay.
inline const QString ChangedElsewhere =
    QStringLiteral("این فاکتور از وقتی باز شد در پنجره یا ایستگاه دیگری تغییر کرده است؛ ذخیره نشد تا آن تغییر "
                   "از بین نرود. پنجره را ببندید و فاکتور را دوباره باز کنید.");
inline const QString DeletedElsewhere =
    QStringLiteral("این فاکتور از وقتی باز شد در پنجره یا ایستگاه دیگری حذف شده است؛ ذخیره نشد.");
// Said in the open editor as soon as another window or station changed or
// deleted its invoice: its save will be refused.
inline const QString ChangedWhileOpen =
    QStringLiteral("این فاکتور در پنجره یا ایستگاه دیگری تغییر کرد؛ ذخیرهٔ این پنجره پذیرفته نمی‌شود. پنجره را "
                   "ببندید و فاکتور را دوباره باز کنید.");
inline const QString DeletedWhileOpen =
    QStringLiteral("این فاکتور در پنجره یا ایستگاه دیگری حذف شد؛ ذخیرهٔ این پنجره پذیرفته نمی‌شود.");
inline const QString GoodsMissing = QStringLiteral("این کالا/خدمات دیگر در فهرست کالاها وجود ندارد.");
} // namespace Msg

// The tax rate and its one reading of the TaxValue text (0 to 100, at most
// two decimals), shared with the settings window.
using TLib::ParseTaxRate;
using TLib::TaxRate;


// A whole amount as typed: thousands separators and blanks dropped, Persian and
// Arabic-Indic digits read as 0-9, an optional leading minus. Empty text gives
// Empty; anything else that is not a 64-bit integer gives Invalid.
struct ParsedAmount {
  enum Status { Ok, Empty, Invalid } status = Empty;
  qint64 value = 0;
};
ParsedAmount ParseAmount(const QString &text);

// num / den rounded to the nearest integer, an exact half to the even one
// (num >= 0, den > 0).
qint64 DivideHalfEven(qint64 num, qint64 den);

// Tax of a base at the rate, half to even; none when an intermediate overflows.
std::optional<qint64> TaxOf(qint64 base, const TaxRate &rate);

struct LineAmounts {
  qint64 Price = 0;
  qint64 Number = 0;
  qint64 SumPrice = 0; // gross: Price x Number
  qint64 Takhfif = 0;  // discount in Rials
  qint64 Tax = 0;
  qint64 TotalPrice = 0; // SumPrice - Takhfif + Tax
};

struct LineCalc {
  bool ok = false;
  QString message; // why it was refused
  LineAmounts amounts;
};

// One line's amounts. discount is Rials or a whole percentage by unit; the
// per-cent discount is SumPrice x p / 100 truncated. With official false the
// tax is 0 and the rate is not looked at.
LineCalc ComputeLine(qint64 price, qint64 number, qint64 discount, DiscountUnit unit, bool official,
                     const TaxRate &rate);

// Tax and total again for a stored line when the official flag changes.
LineCalc RepriceLine(const LineAmounts &amounts, bool official, const TaxRate &rate);

} // namespace Invoices
