#include "schedule/IntervalModel.h"

#include "platform/EQuarvoError.h"

const QStringList &WeekdayNames()
{
    static const QStringList names{QStringLiteral("Sonntag"),  QStringLiteral("Montag"),     QStringLiteral("Dienstag"),
                                   QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                                   QStringLiteral("Samstag")};
    return names;
}

const QStringList &MonthNames()
{
    static const QStringList names{QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("März"),
                                   QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
                                   QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
                                   QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    return names;
}

QString WeekdaysText(std::uint8_t)
{
    return {};
}
QString MonthsText(std::uint16_t)
{
    return {};
}
QString DescribeInterval(const TInterval &)
{
    return {};
}
void ValidateInterval(const TInterval &) {}
bool IsIntervalValid(const TInterval &)
{
    return false;
}
bool IntervalMatches(const TInterval &, TDateTime)
{
    return false;
}
TDateTime NextIntervalTime(const TInterval &, TDateTime)
{
    throw EQuarvoError(QStringLiteral("Ungültiger Intervalltyp"));
}
QString TimeText(TDateTime)
{
    return {};
}
int SecondOfDay(TDateTime)
{
    return 0;
}
int MinuteOfDay(TDateTime)
{
    return 0;
}
