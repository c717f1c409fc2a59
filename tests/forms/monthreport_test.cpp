// The doctor's monthly procedure report as the user gets it: the doctor and the month chosen in the two
// dialogs (or the dialogs closed), then the report rows, their pivot and the ends count, over one table of cases.
#include "forms/dates.h"
#include "forms/frmselectdoctor.h"
#include "forms/officestart.h"
#include "forms/reports.h"
#include "formsfixture.h"
#include "reports/monthreport.h"
#include "reports/spreadsheet.h"
#include "support/fakeoffice.h"
#include "support/rawsql.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace formstest {
namespace {

// The calendar of the period dialog starts on this day, so that OK without a move would give March 2013.
const QDate kToday(2013, 3, 15);

// The values must follow the order in which SetUp adds the procedures, since the expected texts
// print the codes as "1 Массаж, 2 Ванна" and so on. The enumeration is unscoped so that a value
// passes straight into the qint64 parameter of book().
enum Procedure : qint64
{
    Massage = 1,
    Bath = 2,
    Shower = 3,
    Inhalation = 4, // prescribed to nobody
};

// Tied to the order of the doctors in SetUp in the same way: the first name added must come out as
// code 1, the second as 2.
enum Doctor : qint64
{
    Alekseeva = 1,
    Borisov = 2,
};

// Rows as another program stores them: straight into the tables.
class Resort
{
public:
    explicit Resort(store::Database &db) : m_db(db) { }

    // Returns the code that attach() and book() need. Codes run from 1 in the order of the calls,
    // and the expected texts show them as #1, #2, so swapping two calls in a case changes its
    // text. The stay begins at 14:00 and ends at 11:00: "25.09.2012" as the beginning is stored as
    // "2012-09-25 14:00:00".
    qint64 patient(const QString &name, const QString &begin, const QString &end,
        const QString &passtype = QStringLiteral("коммерческая"))
    {
        const qint64 code = ++m_lastPatient;
        run(QStringLiteral("INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, ?, ?, ?, ?)"),
            {code, name, stored(begin, QStringLiteral("14:00:00")), stored(end, QStringLiteral("11:00:00")), passtype});
        return code;
    }
    // Writes the day without a time. Nothing here stops the same pair from being attached twice,
    // and one case depends on that.
    void attach(qint64 patcode, qint64 doctcode, const QString &day)
    {
        run(QStringLiteral("INSERT INTO patients_doctors (patcode, doctcode, doctdate) VALUES (?, ?, ?)"),
            {patcode, doctcode, QDate::fromString(day, QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate)});
    }
    // A booking at the day and time "dd.MM.yyyy HH:mm:ss".
    void book(qint64 patcode, qint64 proccode, const QString &at, int times = 1)
    {
        const QDateTime dt = QDateTime::fromString(at, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // Repeats are an hour apart, so 09:00:00 with times = 2 gives rows at 09:00 and 10:00. A
        // late start with many repeats would run into the next day, which matters near the end of
        // a month.
        for (int i = 0; i < times; ++i)
            run(QStringLiteral("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                               "VALUES (?, ?, 1, ?, 30, 0)"),
                {dt.addSecs(i * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), proccode, patcode});
    }

    // ASSERT_TRUE needs a function returning void, hence the separate method. It leaves run()
    // alone: after a failed insert the test is marked failed, but the calling case goes on.
    void run(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(support::run(m_db, sql, params)) << sql.toStdString();
    }

private:
    // The day must be in the form dd.MM.yyyy; any other text gives an invalid date, which turns
    // into an empty string before the time.
    static QString stored(const QString &day, const QString &time)
    {
        return QDate::fromString(day, QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate) + QLatin1Char(' ') + time;
    }

    const store::Database &m_db;
    qint64 m_lastPatient = 0;
};

// The report as lines of text: doctor, month and ends count; the procedures' columns; then per patient its
// number, code, name, voucher type, end date and counts. Texts are shown without the blanks that fill them.
QString shown(const std::optional<reports::MonthReport> &report)
{
    // An empty optional is the answer for no rows at all, and it gets a text of its own so that a
    // case can expect it like any other result.
    if (!report)
        return QStringLiteral("(nothing)");
    // The two texts go in with one arg call, so a percent sign inside the doctor's name could not
    // be taken for a place marker; the count then fills %3. A result is "Алексеева А.А. | ОКТ 2012
    // | 1".
    QStringList lines {
        QStringLiteral("%1 | %2 | %3").arg(report->doctor.trimmed(), report->month).arg(report->endings)};
    QStringList procedures;
    for (const reports::MonthReport::Procedure &p : report->procedures)
        procedures << QStringLiteral("%1 %2").arg(p.code).arg(p.name.trimmed());
    lines << procedures.join(QStringLiteral(", "));
    int number = 0;
    for (const reports::MonthReport::Patient &p : report->patients) {
        QStringList counts;
        for (qint64 c : p.counts)
            counts << QString::number(c);
        // The number and the code fill %1 and %2 first, then the four texts fill %3 to %6
        // together. The counts stand in the order of the procedures line above: "2 0 0 0" is two
        // massages and nothing else.
        lines << QStringLiteral("%1. #%2 %3 | %4 | %5 | %6")
                     .arg(++number)
                     .arg(p.code)
                     .arg(p.name.trimmed(), p.passtype.trimmed(), p.enddate.toString(QStringLiteral("dd.MM.yyyy")),
                         counts.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

// Ends with the separator, so that a case appends its ends count directly.
const QString kHeaderOctober = QStringLiteral("Алексеева А.А. | ОКТ 2012 | ");
// Inhalation is listed although no case books it: the columns come from the register of
// procedures, not from the bookings, and its count stays 0.
const QString kColumns = QStringLiteral("1 Массаж, 2 Ванна, 3 Душ, 4 Ингаляция");

// How the dialogs are answered: a doctor picked (presses of the down key from the first name) and a month
// (arrow clicks from March 2013), each with OK; or both closed without a choice.
struct Pick
{
    // Counts from the first name in the list, so 0 picks Alekseeva and 1 picks Borisov.
    int doctorDowns = 0;
    // Negative values go back, positive ones forward. From March 2013 five steps back pass
    // February, January, December and November and stop at October.
    int months = -5; // October 2012
};

// One row of the table: fill() stores the data, pick says how the dialogs are answered, and
// expected is the whole text that shown() must give. A pick without a value means both dialogs are
// closed.
struct ReportCase
{
    const char *name;
    std::function<void(Resort &)> fill;
    std::optional<Pick> pick;
    QString expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the bytes of the structure.
void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

// Relies on the default values of Pick: no press of the down key and five months back.
const Pick kOctoberAlekseeva {};

// Must stay below kHeaderOctober, kColumns and kOctoberAlekseeva: objects of one source file are
// initialised in the order of their definitions, and the expected texts are built from those
// strings when the table is.
const ReportCase kCases[] = {
    {"voucher_from_25th_of_month_before_to_3rd",
        [](Resort &r) {
            // The stay begins in September but ends on 3 October, so it belongs to the month and
            // adds 1 to the ends count.
            const qint64 p = r.patient("Иванов Иван", "25.09.2012", "03.10.2012");
            r.attach(p, Alekseeva, "25.09.2012");
            r.book(p, Massage, "02.10.2012 09:00:00", 2);
        },
        kOctoberAlekseeva,
        kHeaderOctober + "1\n" + kColumns + "\n1. #1 Иванов Иван | коммерческая | 03.10.2012 | 2 0 0 0"},
    {"voucher_wholly_inside_the_month",
        [](Resort &r) {
            const qint64 p = r.patient("Петрова Анна", "05.10.2012", "20.10.2012", "социальная");
            r.attach(p, Alekseeva, "05.10.2012");
            r.book(p, Bath, "06.10.2012 10:00:00");
            r.book(p, Shower, "07.10.2012 10:00:00", 3);
        },
        kOctoberAlekseeva,
        kHeaderOctober + "1\n" + kColumns + "\n1. #1 Петрова Анна | социальная | 20.10.2012 | 0 1 3 0"},
    {"voucher_covering_the_month",
        [](Resort &r) {
            // Neither bound lies in October and nothing is booked, yet the patient gets a row of
            // zeros. The end in November leaves the ends count at 0.
            const qint64 p = r.patient("Сидоров Олег", "20.09.2012", "15.11.2012");
            r.attach(p, Alekseeva, "20.09.2012");
        },
        kOctoberAlekseeva,
        kHeaderOctober + "0\n" + kColumns + "\n1. #1 Сидоров Олег | коммерческая | 15.11.2012 | 0 0 0 0"},
    {"vouchers_touching_the_month_at_its_bounds_only",
        [](Resort &r) {
            // One stay ends on the first day of October and the other begins on its last, and both
            // belong to the month. Only the first adds to the ends count. The rows go by name, not
            // by code, so #2 Антонов comes before #1 Борисова.
            const qint64 ends = r.patient("Борисова Вера", "20.09.2012", "01.10.2012");
            r.attach(ends, Alekseeva, "20.09.2012");
            const qint64 begins = r.patient("Антонов Пётр", "31.10.2012", "20.11.2012");
            r.attach(begins, Alekseeva, "31.10.2012");
            r.book(begins, Massage, "31.10.2012 23:59:59");
        },
        kOctoberAlekseeva,
        kHeaderOctober + "1\n" + kColumns
            + "\n1. #2 Антонов Пётр | коммерческая | 20.11.2012 | 1 0 0 0"
              "\n2. #1 Борисова Вера | коммерческая | 01.10.2012 | 0 0 0 0"},
    {"vouchers_outside_the_month",
        [](Resort &r) {
            // The nearest misses on both sides: an end on 30 September and a beginning on 1
            // November. With no patient left the result is an empty optional, not a report without
            // rows.
            const qint64 before = r.patient("Ранний Гость", "01.09.2012", "30.09.2012");
            r.attach(before, Alekseeva, "01.09.2012");
            r.book(before, Massage, "29.09.2012 10:00:00");
            const qint64 after = r.patient("Поздний Гость", "01.11.2012", "20.11.2012");
            r.attach(after, Alekseeva, "01.11.2012");
        },
        kOctoberAlekseeva, "(nothing)"},
    {"first_doctor_another_the_chosen_one_attached_later",
        [](Resort &r) {
            // The earliest attachment decides whose patient it is, whatever the order of
            // insertion: Borisov on 1 October comes before Alekseeva on 10 October. The first
            // patient therefore drops out together with the massage and the end date, leaving an
            // ends count of 1.
            const qint64 p = r.patient("Кузнецов Илья", "01.10.2012", "21.10.2012");
            r.attach(p, Alekseeva, "10.10.2012");
            r.attach(p, Borisov, "01.10.2012");
            r.book(p, Massage, "11.10.2012 10:00:00");
            const qint64 q = r.patient("Яковлева Ольга", "01.10.2012", "21.10.2012");
            r.attach(q, Alekseeva, "01.10.2012");
        },
        kOctoberAlekseeva,
        kHeaderOctober + "1\n" + kColumns + "\n1. #2 Яковлева Ольга | коммерческая | 21.10.2012 | 0 0 0 0"},
    {"two_first_rows_on_one_date_both_qualify",
        [](Resort &r) {
            // Both doctors share the earliest date, so the patient counts for Alekseeva too,
            // although her row was inserted second.
            const qint64 p = r.patient("Орлов Денис", "01.10.2012", "21.10.2012");
            r.attach(p, Borisov, "01.10.2012");
            r.attach(p, Alekseeva, "01.10.2012");
            r.book(p, Bath, "02.10.2012 10:00:00", 2);
            // The chosen doctor twice on the first date: the patient once, the bookings counted once.
            const qint64 q = r.patient("Фомина Зоя", "01.10.2012", "21.10.2012");
            // Joining the bookings to both of these rows would show 6 baths instead of 3 and an
            // ends count of 3 instead of 2.
            r.attach(q, Alekseeva, "01.10.2012");
            r.attach(q, Alekseeva, "01.10.2012");
            r.attach(q, Borisov, "05.10.2012");
            r.book(q, Bath, "03.10.2012 10:00:00", 3);
        },
        kOctoberAlekseeva,
        kHeaderOctober + "2\n" + kColumns
            + "\n1. #1 Орлов Денис | коммерческая | 21.10.2012 | 0 2 0 0"
              "\n2. #2 Фомина Зоя | коммерческая | 21.10.2012 | 0 3 0 0"},
    {"bookings_outside_the_month_not_counted",
        [](Resort &r) {
            // Of the six bookings two count: the first second of October and its last. The others
            // lie one second outside either bound, in November, and in October of the year before,
            // which a check of the month number alone would let in.
            const qint64 p = r.patient("Громов Лев", "20.09.2012", "10.11.2012");
            r.attach(p, Alekseeva, "20.09.2012");
            r.book(p, Massage, "30.09.2012 23:59:59");
            r.book(p, Massage, "01.10.2012 00:00:00");
            r.book(p, Massage, "31.10.2012 23:59:59");
            r.book(p, Massage, "01.11.2012 00:00:00");
            r.book(p, Shower, "05.11.2012 10:00:00");
            r.book(p, Shower, "05.10.2011 10:00:00");
        },
        kOctoberAlekseeva,
        kHeaderOctober + "0\n" + kColumns + "\n1. #1 Громов Лев | коммерческая | 10.11.2012 | 2 0 0 0"},
    {"ends_count_once_per_patient",
        [](Resort &r) {
            // Three bookings of different procedures must not multiply the end of one stay. The
            // ends are 21 October and 31 October, so the count is 2; the stay to 14 November adds
            // nothing.
            const qint64 p = r.patient("Дмитриев Ян", "01.10.2012", "21.10.2012");
            r.attach(p, Alekseeva, "01.10.2012");
            r.book(p, Massage, "02.10.2012 10:00:00");
            r.book(p, Bath, "03.10.2012 10:00:00");
            r.book(p, Shower, "04.10.2012 10:00:00");
            const qint64 q = r.patient("Егорова Ия", "25.10.2012", "14.11.2012");
            r.attach(q, Alekseeva, "25.10.2012");
            const qint64 s = r.patient("Жуков Фёдор", "10.10.2012", "31.10.2012");
            r.attach(s, Alekseeva, "10.10.2012");
        },
        kOctoberAlekseeva,
        kHeaderOctober + "2\n" + kColumns
            + "\n1. #1 Дмитриев Ян | коммерческая | 21.10.2012 | 1 1 1 0"
              "\n2. #2 Егорова Ия | коммерческая | 14.11.2012 | 0 0 0 0"
              "\n3. #3 Жуков Фёдор | коммерческая | 31.10.2012 | 0 0 0 0"},
    {"two_patients_with_one_name_kept_apart",
        [](Resort &r) {
            // Grouping by name would merge #1 and #3 into one row with a massage and two showers.
            // The name between them in order of entry, Абрамов, also shows that the rows are
            // sorted.
            const qint64 p = r.patient("Смирнов Андрей", "01.10.2012", "21.10.2012");
            r.attach(p, Alekseeva, "01.10.2012");
            r.book(p, Massage, "02.10.2012 10:00:00");
            const qint64 other = r.patient("Абрамов Кирилл", "01.10.2012", "21.10.2012");
            r.attach(other, Alekseeva, "01.10.2012");
            const qint64 q = r.patient("Смирнов Андрей", "15.10.2012", "04.11.2012", "социальная");
            r.attach(q, Alekseeva, "15.10.2012");
            r.book(q, Shower, "16.10.2012 10:00:00", 2);
        },
        kOctoberAlekseeva,
        kHeaderOctober + "2\n" + kColumns
            + "\n1. #2 Абрамов Кирилл | коммерческая | 21.10.2012 | 0 0 0 0"
              "\n2. #1 Смирнов Андрей | коммерческая | 21.10.2012 | 1 0 0 0"
              "\n3. #3 Смирнов Андрей | социальная | 04.11.2012 | 0 0 2 0"},
    {"dialogs_closed_without_a_choice_give_doctor_1_for_october_2012",
        [](Resort &r) {
            // The other two guests guard the defaults: the March one would appear if the
            // calendar's starting month were taken, and Borisov's if the doctor were ignored.
            const qint64 p = r.patient("Октябрьский Гость", "05.10.2012", "25.10.2012");
            r.attach(p, Alekseeva, "05.10.2012");
            r.book(p, Massage, "06.10.2012 10:00:00");
            const qint64 march = r.patient("Мартовский Гость", "05.03.2013", "25.03.2013");
            r.attach(march, Alekseeva, "05.03.2013");
            const qint64 other = r.patient("Другой Врач", "05.10.2012", "25.10.2012");
            r.attach(other, Borisov, "05.10.2012");
        },
        std::nullopt,
        kHeaderOctober + "1\n" + kColumns + "\n1. #1 Октябрьский Гость | коммерческая | 25.10.2012 | 1 0 0 0"},
    {"another_doctor_and_month_picked",
        [](Resort &r) {
            // One press of the down key gives Borisov, and four clicks back from March 2013 give
            // November 2012. The massage on 31 October is left out, and the second patient's stay
            // is over before November begins.
            const qint64 p = r.patient("Ноябрьский Гость", "25.10.2012", "10.11.2012");
            r.attach(p, Borisov, "25.10.2012");
            r.book(p, Massage, "31.10.2012 10:00:00");
            r.book(p, Bath, "01.11.2012 10:00:00", 2);
            const qint64 october = r.patient("Октябрьский Гость", "05.10.2012", "25.10.2012");
            r.attach(october, Borisov, "05.10.2012");
        },
        Pick {1, -4},
        "Борисов Б.Б. | НОЯ 2012 | 1\n" + kColumns + "\n1. #1 Ноябрьский Гость | коммерческая | 10.11.2012 | 0 2 0 0"},
};

// Serves both kinds of test: TEST_P takes a ReportCase from the table, while the TEST_F tests
// share the set-up and have no parameter, so they must not call GetParam().
class MonthReportTest : public FormsTest, public ::testing::WithParamInterface<ReportCase>
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().reset(kToday);
        // The rows carry no codes. The enumerations above and the expected texts count on the
        // order here giving 1, 2 and so on, so new rows belong at the end.
        addRows(clinic::table::doctors, {{QStringLiteral("Алексеева А.А.")}, {QStringLiteral("Борисов Б.Б.")}});
        addRows(clinic::table::procedures,
            {{QStringLiteral("Массаж"), QStringLiteral("ежедневно"), 2, 0},
                {QStringLiteral("Ванна"), QStringLiteral("через день"), 1, 0},
                {QStringLiteral("Душ"), QStringLiteral("ежедневно"), 3, 0},
                {QStringLiteral("Ингаляция"), QStringLiteral("ежедневно"), 1, 0}});
    }

    // The script of the two dialogs: a pick with OK in each, or each closed through its window.
    void answerDialogs(const std::optional<Pick> &pick)
    {
        // Answers are queued in the order in which the dialogs open, the doctor first and the
        // month second. The lambda runs later, when the dialog is shown, so it holds its own copy
        // of pick.
        expectDialog([pick](QDialog &d) {
            // A cast to a reference throws if another dialog turns up at this point, so a wrong
            // order cannot pass unnoticed.
            auto &dialog = dynamic_cast<forms::frmselectdoctor &>(d);
            if (!pick) {
                d.close();
                return d.result();
            }
            dialog.cboDoctor->setFocus();
            // Home makes the count of presses start from the first name, whatever the box had
            // selected on opening.
            QTest::keyClick(dialog.cboDoctor, Qt::Key_Home);
            for (int i = 0; i < pick->doctorDowns; ++i)
                QTest::keyClick(dialog.cboDoctor, Qt::Key_Down);
            QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
            return d.result();
        });
        expectDialog([pick](QDialog &d) {
            auto &dialog = dynamic_cast<forms::dates &>(d);
            EXPECT_EQ(dialog.mode(), QStringLiteral("period"));
            if (!pick) {
                d.close();
                return d.result();
            }
            // These are the object names that QCalendarWidget gives its own arrow buttons. The
            // sign of months picks the arrow and its absolute value the number of clicks: -4 is
            // four clicks on the previous month.
            const QString arrow
                = pick->months < 0 ? QStringLiteral("qt_calendar_prevmonth") : QStringLiteral("qt_calendar_nextmonth");
            auto *button = dialog.calendar1->findChild<QToolButton *>(arrow);
            // The lambda returns a value, so ASSERT_NE cannot be used here; the test of button in
            // the loop keeps a missing arrow from being clicked.
            EXPECT_NE(button, nullptr);
            for (int i = 0; button && i < std::abs(pick->months); ++i)
                QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
            return d.result();
        });
    }
};

TEST_P(MonthReportTest, GivesTheRowsOfTheChosenDoctorAndMonth)
{
    const ReportCase &c = GetParam();
    Resort resort(*db);
    c.fill(resort);
    // Must come before chooseReport(), which opens the dialogs and needs the answers waiting.
    answerDialogs(c.pick);

    const forms::ReportChoice choice = forms::chooseReport(*db, kToday);
    store::DataSession session(*db);
    EXPECT_EQ(shown(reports::gatherMonthReport(session, choice.doctorcode, choice.period)).toStdString(),
        c.expected.toStdString());
    // Both dialogs appear even when the first is closed without a choice.
    EXPECT_EQ(dialogsShown, 2);
    // Gathering must close the tables it opened in the caller's session; a leftover alias is named
    // in the message.
    EXPECT_TRUE(session.aliases().isEmpty()) << session.aliases().join(' ').toStdString();
}

// The case names become parts of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MonthReportTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ReportCase> &info) { return std::string(info.param.name); });

// The program's error log, its standard error, caught while it lives.
class ErrorLogCapture
{
public:
    // Redirects descriptor 2 itself, so whatever the process writes there is caught, by whichever
    // stream. The flush comes first so that text already buffered still goes to the old target.
    ErrorLogCapture()
    {
        EXPECT_TRUE(m_file.open());
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~ErrorLogCapture() { restore(); }
    // Ends the capture, so it is called once the code under test has run. The writes left the
    // shared file position at the end, hence the seek before reading.
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    // Runs from text() and again from the destructor; m_saved at -1 marks the work as done and
    // makes the second call do nothing. The flush precedes the switch so that the last buffered
    // lines still land in the file.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

const QString kNoPatientsOctober
    = QStringLiteral("За октябрь 2012 г. у врача Алексеева А.А. нет пациентов для отчета.");

TEST_F(MonthReportTest, WithNoPatientToReportTheUserIsToldAndNoWorkbookIsMade)
{
    Resort resort(*db);
    // October does have a guest, but one of Borisov's, so the report for doctor 1 finds nobody.
    const qint64 p = resort.patient("Другой Врач", "05.10.2012", "25.10.2012");
    resort.attach(p, Borisov, "05.10.2012");
    answerDialogs(std::nullopt); // doctor 1 for October 2012
    const support::FakeOfficeInPlace office;

    EXPECT_NO_THROW(forms::reports());
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_EQ(prompts.messages(),
        std::vector<support::Message>(
            {{kNoPatientsOctober, QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Information}}));
    EXPECT_EQ(office.state->launches, 0) << "no office started for nothing";
    EXPECT_EQ(office.state->workbooks, 0);

    // Another month and a doctor not in the register are named as such.
    prompts.clear();
    // The period is a year and month in one number: 201301 is January 2013.
    EXPECT_EQ(forms::nothingToReportText(*db, {Borisov, 201301}),
        QStringLiteral("За январь 2013 г. у врача Борисов Б.Б. нет пациентов для отчета."));
    EXPECT_EQ(forms::nothingToReportText(*db, {77, 201212}),
        QStringLiteral("За декабрь 2012 г. у врача с кодом 77 нет пациентов для отчета."));
}

struct MissingOffice
{
    const char *name;
    // Sets the run's spreadsheet settings up; returns what the error log must name.
    std::function<QString(const QString &dir)> arrange;
};

class OfficeMissing : public MonthReportTest
{
};

// A missing or broken office is said in plain Russian before the doctor or the month is asked; the technical
// reason goes only to the error log.
TEST_F(OfficeMissing, IsSaidBeforeAnythingIsAskedWithTheReasonInTheErrorLogOnly)
{
    const QList<MissingOffice> cases = {
        {"no module",
            [](const QString &dir) {
                // The search is narrowed to an empty temporary directory, so a module installed on
                // the machine cannot be found instead.
                reports::Spreadsheet::settings().moduleDirs = {dir};
                return QStringLiteral("ERROR:   1426 Нет модуля связи с табличным процессором LibreOffice Calc: файл "
                                      "libvirando_calc.so не найден (искали в: %1).")
                    .arg(dir);
            }},
        {"a module that does not load",
            [](const QString &dir) {
                QFile fake(QDir(dir).filePath(QStringLiteral("libvirando_calc.so")));
                EXPECT_TRUE(fake.open(QIODevice::WriteOnly));
                fake.write("not a library");
                fake.close();
                reports::Spreadsheet::settings().moduleDirs = {dir};
                // Stops at the opening bracket, because what follows is the system loader's own
                // wording.
                return QStringLiteral("модуль %1 не загружается (").arg(fake.fileName());
            }},
        {"no program to start",
            [](const QString &dir) {
                const QString reason
                    = QStringLiteral("Табличный процессор LibreOffice Calc не найден: нет программы %1/soffice.")
                          .arg(dir);
                // The lambda is called after arrange() has returned, so it captures reason by
                // value.
                reports::Spreadsheet::settings().driver = [reason] {
                    auto state = std::make_shared<support::FakeOfficeState>();
                    state->checkFailure = reason;
                    return std::make_unique<support::FakeOffice>(state);
                };
                return QStringLiteral("ERROR:   1426 ") + reason + QStringLiteral("\nВ операторе:      0 check");
            }},
    };
    for (const MissingOffice &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        dialogsShown = 0;
        // A copy, because settings() gives access to one shared object that arrange() changes.
        const reports::SpreadsheetSettings saved = reports::Spreadsheet::settings();
        QTemporaryDir dir;
        const QString logged = c.arrange(dir.path());
        ErrorLogCapture log;
        EXPECT_NO_THROW(forms::reports());
        const QString errors = log.text();
        // Put back before the checks: the ASSERT below leaves the test at once and would otherwise
        // carry the changed settings into later tests.
        reports::Spreadsheet::settings() = saved;

        EXPECT_EQ(dialogsShown, 0) << "neither the doctor nor the month is asked";
        ASSERT_EQ(prompts.messages().size(), 1u);
        const support::Message &told = prompts.last();
        EXPECT_EQ(told.text, forms::officeMissingText(QStringLiteral("Для отчета")));
        EXPECT_TRUE(told.text.startsWith(QStringLiteral("Для отчета нужна программа LibreOffice Calc")));
        EXPECT_TRUE(told.text.contains(QStringLiteral("libreoffice-calc")));
        EXPECT_TRUE(told.text.contains(QStringLiteral(" ure")));
        EXPECT_EQ(told.title, QStringLiteral("Внимание!"));
        EXPECT_EQ(told.icon, framework::Icon::Warning);
        // The parts of the technical reason that belong in the log and must not reach the user,
        // the searched directory included.
        for (const QString &technical : {QStringLiteral("1426"), QStringLiteral("ERROR"), dir.path(),
                 QStringLiteral("libvirando_calc"), QStringLiteral("В операторе")})
            EXPECT_FALSE(told.text.contains(technical)) << technical.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("Ошибка возникла в: reports"))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(logged)) << errors.toStdString();
    }
}

TEST_F(MonthReportTest, ReportToWriteStartsTheOfficeWithAProgressWindowAndTheLoopRunning)
{
    Resort resort(*db);
    const qint64 p = resort.patient("Октябрьский Гость", "05.10.2012", "25.10.2012");
    resort.attach(p, Alekseeva, "05.10.2012");
    answerDialogs(std::nullopt);
    const support::FakeOfficeInPlace office;
    // The office answers on the third try, which leaves two waits in which the event loop can run.
    office.state->answerAfterTries = 3;
    bool looped = false;
    QStringList seen;
    // Called at each try from inside forms::reports(), so the local variables it refers to are
    // still alive. The first try posts a timer of zero length; the later ones note whether it has
    // fired.
    office.state->onTry = [&](int attempt) {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress) {
            seen << QStringLiteral("no progress window");
            return;
        }
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(progress->labelText())
                    .arg(progress->minimum())
                    .arg(progress->maximum())
                    .arg(progress->isVisible());
        if (attempt == 1)
            QTimer::singleShot(0, [&looped] { looped = true; }); // runs only if the loop runs between tries
        else
            seen << (looped ? QStringLiteral("the loop ran") : QStringLiteral("the loop stood still"));
    };

    EXPECT_NO_THROW(forms::reports());
    EXPECT_EQ(office.state->launches, 1);
    EXPECT_EQ(office.state->tries, 3);
    // Label, minimum, maximum and visibility. With both bounds at 0 Qt shows a busy bar without a
    // percentage.
    const QString shownWhile = QStringLiteral("Запуск LibreOffice Calc…|0|0|1");
    // The first try adds one entry, the window's state; the second and the third add two each,
    // which makes five.
    EXPECT_EQ(seen,
        QStringList(
            {shownWhile, shownWhile, QStringLiteral("the loop ran"), shownWhile, QStringLiteral("the loop ran")}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress window is gone";
    EXPECT_EQ(office.state->workbooks, 1);
    EXPECT_EQ(office.state->cells.value({3, 1}).toString().trimmed(), QStringLiteral("Алексеева А.А."));
    EXPECT_EQ(office.state->cells.value({6, 2}).toString().trimmed(), QStringLiteral("Октябрьский Гость"));
    EXPECT_TRUE(office.state->shown);
    EXPECT_TRUE(office.state->released);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(MonthReportTest, EscInTheProgressWindowStopsTheWaitAndNothingIsMade)
{
    Resort resort(*db);
    const qint64 p = resort.patient("Октябрьский Гость", "05.10.2012", "25.10.2012");
    resort.attach(p, Alekseeva, "05.10.2012");
    answerDialogs(std::nullopt);
    const support::FakeOfficeInPlace office;
    // Esc comes on the second try, when the wait is already under way; a third try would show that
    // the key was ignored.
    office.state->onTry = [](int attempt) {
        QWidget *progress = QApplication::activeModalWidget();
        if (attempt == 2 && progress)
            QTest::keyClick(progress, Qt::Key_Escape);
    };

    EXPECT_NO_THROW(forms::reports());
    EXPECT_EQ(office.state->launches, 1);
    EXPECT_EQ(office.state->tries, 2) << "no try after the wait was stopped";
    EXPECT_EQ(office.state->workbooks, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(prompts.messages().empty()) << "stopped by the user: nothing to say";
}

TEST_F(MonthReportTest, AFailureOfTheOfficeWhileWritingGoesToTheErrorHandler)
{
    Resort resort(*db);
    const qint64 p = resort.patient("Октябрьский Гость", "05.10.2012", "25.10.2012");
    resort.attach(p, Alekseeva, "05.10.2012");
    answerDialogs(std::nullopt);
    const support::FakeOfficeInPlace office;
    // With the office already running there is nothing to launch, so the failure can come from
    // opening the workbook alone.
    office.state->running = true;
    office.state->workbookFailure = QStringLiteral("LibreOffice Calc не открыл шаблон.");
    // Caught by hand rather than with EXPECT_THROW, because the number, text, routine and line of
    // the error are checked as well.
    try {
        forms::reports();
        ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), reports::SpreadsheetFailed);
        EXPECT_EQ(e.message(), QStringLiteral("LibreOffice Calc не открыл шаблон."));
        EXPECT_EQ(e.routine(), QStringLiteral("reports"));
        EXPECT_EQ(e.line(), 8);
    }
    EXPECT_EQ(office.state->launches, 0) << "the running office is used";
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(MonthReportTest, AnotherWorkstationsCommittedChangesShowInTheNextReport)
{
    Resort resort(*db);
    const qint64 p = resort.patient("Октябрьский Гость", "05.10.2012", "25.10.2012");
    resort.attach(p, Alekseeva, "05.10.2012");
    resort.book(p, Massage, "06.10.2012 10:00:00", 3);
    // This stay ends in November, so the ends count is 1 with or without this guest.
    const qint64 q = resort.patient("Второй Гость", "05.10.2012", "25.11.2012");
    resort.attach(q, Alekseeva, "05.10.2012");
    // The same session gathers both reports, so the second one passes only if it reads the tables
    // anew and not what the first one left behind.
    store::DataSession session(*db);
    const auto before = reports::gatherMonthReport(session, Alekseeva, 201210);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->patients.size(), 2);

    // The other workstation removes one booking and attaches another doctor to the second guest before the first.
    const auto other = otherWorkstation();
    {
        store::DataSession theirs(*other);
        store::Cursor &schedule = theirs.open(clinic::table::schedule);
        schedule.setBuffering(store::Buffering::OptimisticTable);
        schedule.goTop();
        // The three bookings are massages of one patient, so whichever stands first, its removal
        // turns the count from 3 into 2.
        schedule.deleteCurrent();
        ASSERT_TRUE(schedule.commit().ok());
        store::Cursor &attached = theirs.open(clinic::table::patients_doctors);
        attached.setBuffering(store::Buffering::OptimisticTable);
        // Borisov on 1 October now precedes Alekseeva on 5 October, so the second guest leaves her
        // report.
        attached.appendRow({q, qint64(Borisov), QDate(2012, 10, 1)});
        ASSERT_TRUE(attached.commit().ok());
    }

    const auto after = reports::gatherMonthReport(session, Alekseeva, 201210);
    EXPECT_EQ(shown(after).toStdString(),
        (kHeaderOctober + "1\n" + kColumns + "\n1. #1 Октябрьский Гость | коммерческая | 25.10.2012 | 2 0 0 0")
            .toStdString());
}

} // namespace
} // namespace formstest
