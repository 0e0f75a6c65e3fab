/*
 * Defines the two program-wide report texts, both empty until set.
 */
#include "report/core/reportvalues.h"

QString ReportTitle;
QString ReportFooter;
