// Program-wide values of printing, used on the user-interface thread only.
#pragma once

#include <QString>

// The customer report's title and footer, edited in the report title dialog.
extern QString ReportTitle;
extern QString ReportFooter;
