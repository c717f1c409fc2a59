// The guest's itinerary sheet: the stored bookings from a day on, with the paid flags a window shows.
#include "forms/itinerary.h"

#include "clinic/data/clinicdata.h"
#include "store/database.h"
#include "store/datasession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <tuple>

namespace forms {

namespace {

// A missing date prints as a dash, so a voucher with only one end known still gets its line.
QString dayText(const QDateTime &dt)
{
    return dt.isValid() ? dt.date().toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

} // namespace

// A file that is absent or cannot be opened, and a blank first line, all lead to the default
// heading; the lines after the first are not tried.
QString resortHeading(const QString &databasePath)
{
    QFile file(QFileInfo(databasePath).dir().filePath(QStringLiteral("heading.txt")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // One line is all a heading needs; a larger file is not read whole.
        const QString line = QString::fromUtf8(file.readLine(1024)).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QStringLiteral("Медицинский отдел");
}

// Loads the flags shown into a lookup, writes the heading, then turns the stored bookings into
// rows. An unknown guest is no error: the sheet comes out with an empty name and no voucher line.
framework::Sheet itinerarySheet(
    store::DataSession &session, int patcode, const QDate &today, const QList<ShownPaidFlag> &shown)
{
    // Start, procedure and executor together identify a booking; if `shown` names the same one
    // twice, the later flag replaces the earlier.
    QMap<std::tuple<QDateTime, int, int>, bool> shownFlags;
    for (const ShownPaidFlag &flag : shown)
        shownFlags.insert({flag.start, flag.proccode, flag.execcode}, flag.paid);

    framework::Sheet sheet;
    sheet.name = QStringLiteral("Расписание процедур пациента");
    sheet.title = resortHeading(session.database().path());
    sheet.pageSize = QPageSize::A5;
    sheet.pointSize = 9; // the five columns fit the narrow sheet without breaking their heads
    sheet.printed = today;
    const clinic::ClinicData data(session);
    const std::optional<clinic::GuestHeading> guest = data.guestHeading(patcode);
    sheet.heading
        = {QStringLiteral("Расписание процедур"), QStringLiteral("Пациент: %1").arg(guest ? guest->name : QString())};
    if (guest && (guest->begintime.isValid() || guest->endtime.isValid()))
        sheet.heading.append(
            QStringLiteral("Путевка: с %1 по %2").arg(dayText(guest->begintime), dayText(guest->endtime)));
    // The widths add up to 100 (10 + 33 + 32 + 11 + 14), so to keep that sum a wider column must
    // take its share from another.
    sheet.columns = {{QStringLiteral("Время"), 10, Qt::AlignLeft}, {QStringLiteral("Процедура"), 33, Qt::AlignLeft},
        {QStringLiteral("Исполнитель"), 32, Qt::AlignLeft}, {QStringLiteral("Минут"), 11, Qt::AlignRight},
        {QStringLiteral("Платная"), 14, Qt::AlignLeft}};
    sheet.emptyText = QStringLiteral("С сегодняшнего дня записей на процедуры нет.");

    // Only the last group is compared, so bookings of one day must come one after another or the
    // day would get a second heading. Two bookings on one day and one on the next give two groups,
    // of two rows and one.
    for (const clinic::GuestBooking &b : data.guestBookingsFrom(patcode, today)) {
        const QDate day = b.start.date();
        const QString caption = framework::sheetDayText(day);
        if (sheet.groups.isEmpty() || sheet.groups.last().caption != caption)
            sheet.groups.append({caption, {}});
        // The stored flag is only the fallback: a shown `false` also overrides a stored `true`.
        // The start must be equal to the millisecond for the flag to be found.
        const bool paid = shownFlags.value({b.start, b.proccode, b.execcode}, b.paid);
        sheet.groups.last().rows.append({b.start.toString(QStringLiteral("HH:mm")), b.procedure, b.executor,
            QString::number(b.minutes), paid ? QStringLiteral("да") : QString()});
    }
    return sheet;
}

} // namespace forms
