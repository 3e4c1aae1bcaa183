#pragma once

#include <QString>

#include <iosfwd>

QT_BEGIN_NAMESPACE
// Lets GoogleTest show a QString as its text instead of its bytes.
void PrintTo(const QString& text, std::ostream* out);
QT_END_NAMESPACE
