#pragma once

#include <QLocale>
#include <QString>

namespace NumberFormat {

// The "%.Nn" format: the user's thousands and decimal separators, N decimals.
inline QString Number(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

} // namespace NumberFormat
