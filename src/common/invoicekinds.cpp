/*
 * Builds an SQL condition in which a NULL Cancelled counts as not cancelled and a return follows
 * its sale.
 */
#include "common/invoicekinds.h"

namespace InvoiceKinds {

QString CountsSql(const QString &f) {
  return QStringLiteral(
             "(COALESCE(%1.Cancelled, 0) = 0 AND NOT EXISTS (SELECT 1 FROM Factor cs WHERE cs.FactorId = "
             "%1.ReturnOf AND cs.Cancelled = 1))")
      .arg(f);
}

} // namespace InvoiceKinds
