// Date and date-time boxes take what they show: typed with its blanks, points and colons, typed as digits
// alone, or pasted with or without separators and with blanks around it; what is no date is refused with the
// box's own message. Driven from the keyboard alone, on the voucher's boxes of the patients form and on the
// working period's date boxes.
#include "forms/frminput.h"
#include "forms/frmpatients.h"
#include "formsfixture.h"
#include "framework/digitkeys.h"
#include "framework/picbtns.h"

#include <QClipboard>
#include <QGuiApplication>

namespace formstest {
namespace {

const QString kWrongMoment = QStringLiteral("Неверные дата и время. Введите их как ДД.ММ.ГГГГ ЧЧ:ММ:СС.");
const QString kWrongDay = QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ.");

enum class Entry
{
    Typed, // key by key, the box entered with Tab
    Pasted, // Ctrl+V, the box entered with Tab
};

struct TypingCase
{
    const char *name;
    Entry entry;
    const char *text;
    const char *shown; // what the box shows before it is left; empty: the box is left at once after
    const char *stored; // as the database holds it after the save; empty: refused, the stored value kept
};

void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<TypingCase> &info)
{
    return info.param.name;
}

void enter(QLineEdit *box, const TypingCase &c)
{
    if (!box->hasFocus())
        box->setFocus(Qt::TabFocusReason); // entered with Tab; a window's first box has it already
    if (c.entry == Entry::Typed) {
        QTest::keyClicks(box, QString::fromUtf8(c.text));
    } else {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
}

// ---- the voucher's end, a date-time box ----------------------------------------------------------------

class VoucherEndTyping : public FormsTest, public ::testing::WithParamInterface<TypingCase>
{
protected:
    void TearDown() override
    {
        form.reset();
        FormsTest::TearDown();
    }

    std::unique_ptr<forms::frmpatients> form;
};

TEST_P(VoucherEndTyping, TakesWhatTheBoxShowsAndRefusesWhatIsNoMoment)
{
    const TypingCase &c = GetParam();
    const qint64 guest = addRows(clinic::table::patients,
        {{QStringLiteral("Иванов Иван"), QDateTime(QDate(2012, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2012, 3, 31), QTime(23, 59)), QStringLiteral("коммерческая")}})
                             .constFirst();
    form = std::make_unique<forms::frmpatients>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->load();
    activate(form.get());
    auto &bar = *reinterpret_cast<framework::picbtns *>(form->Picbtns1);
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(bar.EditMode);

    QLineEdit *box = form->txtEndtime;
    enter(box, c);
    if (*c.shown) {
        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(prompts.texts(), QStringList()) << "nothing is said while typing";
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(prompts.texts(), *c.stored ? QStringList() : QStringList {kWrongMoment});
    if (!*c.stored) {
        EXPECT_EQ(box->text(), QStringLiteral("31.03.2012 23:59:00")) << "the stored value shown again";
    }

    prompts.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(bar.EditMode);
    EXPECT_EQ(prompts.texts(), QStringList());
    const QString stored = *c.stored ? QString::fromUtf8(c.stored) : QStringLiteral("2012-03-31 23:59:00");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT endtime FROM patients WHERE code = ?"), {guest}).toString(), stored);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT begintime FROM patients WHERE code = ?"), {guest}).toString(),
        QStringLiteral("2012-03-01 00:00:00"));
}

INSTANTIATE_TEST_SUITE_P(Entries, VoucherEndTyping,
    ::testing::Values(
        TypingCase {"TypedAsShown", Entry::Typed, "20.03.2012 23:59:00", "20.03.2012 23:59:00", "2012-03-20 23:59:00"},
        TypingCase {"TypedDigitsOnly", Entry::Typed, "20032012235900", "20.03.2012 23:59:00", "2012-03-20 23:59:00"},
        TypingCase {"TypedShortGroups", Entry::Typed, "1.3.2012 9:05:00", "01.03.2012 09:05:00", "2012-03-01 09:05:00"},
        TypingCase {"TypedDateThenTwoBlanks", Entry::Typed, "05.03.2012  7:30:15", "05.03.2012 07:30:15",
            "2012-03-05 07:30:15"},
        TypingCase {
            "PastedAsShown", Entry::Pasted, "20.03.2012 23:59:00", "20.03.2012 23:59:00", "2012-03-20 23:59:00"},
        TypingCase {"PastedWithBlanksAround", Entry::Pasted, "  20.03.2012 23:59:00 ", "20.03.2012 23:59:00",
            "2012-03-20 23:59:00"},
        TypingCase {"PastedDigitsOnly", Entry::Pasted, "20032012235900", "20.03.2012 23:59:00", "2012-03-20 23:59:00"},
        TypingCase {"PastedDigitsWithBlanksAround", Entry::Pasted, "\t20032012235900  ", "20.03.2012 23:59:00",
            "2012-03-20 23:59:00"},
        TypingCase {"TypedInvalidDay", Entry::Typed, "31.02.2012 10:00:00", "31.02.2012 10:00:00", ""},
        TypingCase {"TypedInvalidHour", Entry::Typed, "20.03.2012 24:00:00", "20.03.2012 24:00:00", ""},
        TypingCase {"TypedInvalidMinute", Entry::Typed, "20.03.2012 23:60:00", "20.03.2012 23:60:00", ""},
        TypingCase {"PastedInvalidDay", Entry::Pasted, " 32.03.2012 10:00:00", "32.03.2012 10:00:00", ""}),
    caseName);

// ---- the working period, plain date boxes --------------------------------------------------------------

class PeriodStartTyping : public FormsTest, public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(PeriodStartTyping, TakesWhatTheBoxShowsAndRefusesWhatIsNoDay)
{
    const TypingCase &c = GetParam();
    clinic::globals().statdate0 = QDate(2012, 3, 5);
    clinic::globals().statdate1 = QDate(2012, 4, 4);
    forms::frminput form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.load();
    activate(&form);
    ASSERT_TRUE(form.txtDate0->hasFocus()) << "the dialog opens on its first box";

    enter(form.txtDate0, c);
    if (*c.shown) {
        EXPECT_EQ(form.txtDate0->text(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(prompts.texts(), QStringList()) << "nothing is said while typing";
    QTest::keyClick(form.txtDate0, Qt::Key_Tab);
    EXPECT_EQ(prompts.texts(), *c.stored ? QStringList() : QStringList {kWrongDay});
    EXPECT_EQ(clinic::globals().statdate0,
        *c.stored ? QDate::fromString(QString::fromUtf8(c.stored), Qt::ISODate) : QDate(2012, 3, 5));
    EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4));
}

INSTANTIATE_TEST_SUITE_P(Entries, PeriodStartTyping,
    ::testing::Values(TypingCase {"TypedAsShown", Entry::Typed, "20.03.2012", "20.03.2012", "2012-03-20"},
        TypingCase {"TypedDigitsOnly", Entry::Typed, "20032012", "20.03.2012", "2012-03-20"},
        TypingCase {"TypedShortGroups", Entry::Typed, "1.3.2012", "01.03.2012", "2012-03-01"},
        TypingCase {"PastedWithBlanksAround", Entry::Pasted, " 20.03.2012  ", "20.03.2012", "2012-03-20"},
        TypingCase {"PastedDigitsOnly", Entry::Pasted, "20032012", "20.03.2012", "2012-03-20"},
        TypingCase {"PastedShortGroups", Entry::Pasted, "1.3.2012", "01.03.2012", "2012-03-01"},
        TypingCase {"TypedInvalidDay", Entry::Typed, "30.02.2012", "30.02.2012", ""},
        TypingCase {"PastedInvalidMonth", Entry::Pasted, "20.13.2012", "20.13.2012", ""}),
    caseName);

// ---- the laying out of a pasted value ------------------------------------------------------------------

TEST(LayOutForMask, PlacesAWholeValueAndNothingElse)
{
    struct Case
    {
        const char *mask;
        const char *text;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"00.00.0000 00:00:00", "20.03.2012 23:59:00", QStringLiteral("20.03.2012 23:59:00")},
        {"00.00.0000 00:00:00", "20032012235900", QStringLiteral("20.03.2012 23:59:00")},
        {"00.00.0000 00:00:00", " 1.3.2012  9:5:0 ", QStringLiteral("01.03.2012 09:05:00")},
        {"00.00.0000", "20032012", QStringLiteral("20.03.2012")},
        {"99:99", "9:05", QStringLiteral("09:05")},
        {"00.00.0000 00:00:00", "2003201223590", std::nullopt}, // a digit short
        {"00.00.0000 00:00:00", "20.03.2012", std::nullopt}, // the time missing: the mask places it
        {"00.00.0000", "20.03.12", std::nullopt}, // a year of two digits is not guessed
        {"00.00.0000", "2012-03-20", std::nullopt}, // not the box's separators
        {"00.00.0000", "   ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " <- \"" + c.text + '"');
        EXPECT_EQ(framework::layOutForMask(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)), c.expected);
    }
}

} // namespace
} // namespace formstest
