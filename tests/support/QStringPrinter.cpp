/*
 * Writes the text as UTF-8 between double quotes, leaving inner quotes unescaped.
 */
#include "tests/support/QStringPrinter.h"

#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
