// Templates as our own versioned XML, kept under the fixed .fr3 file names.
// Reading is a streaming parse under size limits: anything foreign, corrupt or
// truncated is refused with a message, never half-read.
#pragma once

#include "report/core/reportmodel.h"

#include <QByteArray>
#include <QString>

namespace Report {

struct ReadLimits {
  qint64 maxBytes = 16 * 1024 * 1024;
  int maxBands = 64;
  int maxObjects = 5000;
  int maxVariables = 500;
  int maxTextLength = 32 * 1024;
  int maxPictureBytes = 4 * 1024 * 1024;
};

// The current format version; a newer file is refused.
inline constexpr int kFormatVersion = 1;

bool readTemplate(const QByteArray &xml, ReportTemplate *out, QString *error, const ReadLimits &limits = {});
QByteArray writeTemplate(const ReportTemplate &tpl);

enum class LoadResult { Loaded, Missing, Invalid };
// Loads a template file. A missing file is no error (the report stays empty); an
// invalid one leaves the report empty and records the reason in Error.log.
LoadResult loadTemplateFile(const QString &path, ReportTemplate *out, QString *error = nullptr,
                            const ReadLimits &limits = {});
// Writes the file atomically: the old file stays as it was when anything fails.
bool saveTemplateFile(const QString &path, const ReportTemplate &tpl, QString *error);

} // namespace Report
