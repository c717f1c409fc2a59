// The voucher expiry step `frmpatout`: the question names exactly the patients whose voucher ends on the working
// date, OK deletes them and no one else, Cancel and a failing commit delete nothing.
#include "forms/frmpatout.h"
#include "formsfixture.h"

#include <QApplication>
#include <QSqlQuery>

#include <utility>

namespace formstest {
namespace {

using framework::Answer;

const QDate Workday(2012, 6, 20);

// Lets another workstation act while the question is on the screen, then answers it from the script.
class MeanwhilePrompter : public framework::Prompter
{
public:
    MeanwhilePrompter(support::ScriptedPrompter &answers, std::function<void()> meanwhile)
        : m_answers(answers), m_meanwhile(std::move(meanwhile))
    {
        framework::setPrompter(this);
    }
    ~MeanwhilePrompter() override { framework::setPrompter(&m_answers); }

    Answer ask(const QString &text, const QString &title, framework::Buttons buttons, framework::Icon icon) override
    {
        if (m_meanwhile)
            std::exchange(m_meanwhile, {})();
        return m_answers.ask(text, title, buttons, icon);
    }

private:
    support::ScriptedPrompter &m_answers;
    std::function<void()> m_meanwhile;
};

class ExpiryTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().fromdate = Workday;
    }

    // Patients with the given names and voucher ends; returns their codes.
    QList<qint64> addPatients(const QList<QPair<QString, QDateTime>> &rows)
    {
        QList<QVariantList> values;
        for (const auto &[name, end] : rows)
            values.append({name, QDateTime(QDate(2012, 6, 1), QTime(0, 0)), end, QStringLiteral("социальная")});
        return addRows(clinic::table::patients, values);
    }

    // The codes stored now, in storage order.
    QList<qint64> storedCodes() const
    {
        store::DataSession session(*db);
        store::Cursor &c = session.open(clinic::table::patients);
        QList<qint64> out;
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, 0).toLongLong();
        return out;
    }

    static QString heading()
    {
        return QStringLiteral("Удаление отдыхающих, у которых 20.06.2012 истекает срок путевки:\r");
    }
    static QString line(const QString &name, qint64 code)
    {
        return QStringLiteral("ФИО: %1 Код: %2\r").arg(name).arg(code);
    }

    // The step asks once, with OK and Cancel under "Внимание!"; the text it asked is returned.
    QString askedText() const
    {
        EXPECT_EQ(prompts.messages().size(), 1u);
        if (prompts.messages().empty())
            return {};
        EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
        EXPECT_EQ(prompts.last().buttons, framework::Buttons::OkCancel);
        return prompts.last().text;
    }

    static bool anyFormLeft()
    {
        for (const QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmpatout"))
                return true;
        }
        return false;
    }
};

TEST_F(ExpiryTest, WithNobodyEndingItStillAsksWithTheHeadingAloneAndDeletesNothing)
{
    const QList<qint64> codes
        = addPatients({{QStringLiteral("Кузнецова Анна"), QDateTime(QDate(2012, 6, 21), QTime(23, 59))}});
    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    EXPECT_EQ(askedText(), heading());
    EXPECT_EQ(storedCodes(), codes);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(anyFormLeft()) << "the form is released at once";
}

TEST_F(ExpiryTest, TwoPatientsAreNamedByNameWithoutTheirBlanksAndDeletedOnOk)
{
    const QDateTime ends(Workday, QTime(23, 59));
    const QList<qint64> codes = addPatients({{QStringLiteral("  Яковлев Яков"), ends},
        {QStringLiteral("Кузнецова Анна"), QDateTime(QDate(2012, 6, 25), QTime(23, 59))},
        {QStringLiteral("Абрамов Борис  "), ends}});
    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    EXPECT_EQ(askedText(),
        heading() + line(QStringLiteral("Абрамов Борис"), codes.at(2))
            + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), (QList<qint64> {codes.at(1)}));
    EXPECT_FALSE(anyFormLeft());
}

TEST_F(ExpiryTest, TheDayOfTheVoucherEndCountsWhateverItsTime)
{
    struct Case
    {
        QString name;
        QDateTime end;
        bool deleted;
    };
    const QList<Case> cases = {
        {QStringLiteral("А полночь дня"), QDateTime(Workday, QTime(0, 0)), true},
        {QStringLiteral("Б конец дня"), QDateTime(Workday, QTime(23, 59)), true},
        {QStringLiteral("В последняя секунда"), QDateTime(Workday, QTime(23, 59, 59)), true},
        {QStringLiteral("Г полночь следующего"), QDateTime(Workday.addDays(1), QTime(0, 0)), false},
        {QStringLiteral("Д конец вчерашнего"), QDateTime(Workday.addDays(-1), QTime(23, 59, 59)), false},
        {QStringLiteral("Е без конца"), QDateTime(), false},
        {QStringLiteral("Ж через год"), QDateTime(Workday.addYears(1), QTime(23, 59)), false},
    };
    QList<QPair<QString, QDateTime>> rows;
    for (const Case &c : cases)
        rows.append({c.name, c.end});
    const QList<qint64> codes = addPatients(rows);

    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    QString expected = heading();
    QList<qint64> kept;
    for (int i = 0; i < cases.size(); ++i) {
        if (cases.at(i).deleted)
            expected += line(cases.at(i).name, codes.at(i));
        else
            kept << codes.at(i);
    }
    EXPECT_EQ(askedText(), expected);
    EXPECT_EQ(storedCodes(), kept);
}

TEST_F(ExpiryTest, CancelDeletesNothing)
{
    const QList<qint64> codes = addPatients({{QStringLiteral("Яковлев Яков"), QDateTime(Workday, QTime(23, 59))}});
    prompts.script({Answer::Cancel});
    forms::frmpatout::run();
    EXPECT_EQ(askedText(), heading() + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), codes);
    EXPECT_FALSE(anyFormLeft());
}

TEST_F(ExpiryTest, ACommitThatFailsDeletesNothingAndSaysNothing)
{
    const QDateTime ends(Workday, QTime(23, 59));
    const QList<qint64> codes
        = addPatients({{QStringLiteral("Яковлев Яков"), ends}, {QStringLiteral("Абрамов Борис"), ends}});
    // Another workstation holds the file for writing while the user answers, and past the wait for it.
    store::DatabaseOptions quick;
    quick.busyTimeoutMs = 50;
    store::Database impatient(db->path(), quick);
    clinic::defineTables(impatient);
    framework::app().database = &impatient;
    store::Database otherFile(db->path());
    QSqlDatabase holder = otherFile.openConnection(QStringLiteral("holder"));
    {
        MeanwhilePrompter meanwhile(
            prompts, [&] { ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE"))); });
        prompts.script({Answer::Ok});
        forms::frmpatout::run();
    }
    EXPECT_TRUE(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
    holder.close();
    framework::app().database = db.get();
    EXPECT_EQ(askedText(),
        heading() + line(QStringLiteral("Абрамов Борис"), codes.at(1))
            + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), codes);
    EXPECT_FALSE(anyFormLeft());
}

TEST_F(ExpiryTest, AnotherWorkstationDuringTheQuestionDeletesOnlyThoseNamedAndStillEnding)
{
    const QDateTime ends(Workday, QTime(23, 59));
    const QList<qint64> codes
        = addPatients({{QStringLiteral("Яковлев Яков"), ends}, {QStringLiteral("Абрамов Борис"), ends},
            {QStringLiteral("Кузнецова Анна"), ends}, {QStringLiteral("Новиков Никита"), ends.addDays(3)}});
    store::Database otherFile(db->path());
    clinic::defineTables(otherFile);
    {
        MeanwhilePrompter meanwhile(prompts, [&] {
            store::DataSession other(otherFile);
            store::Cursor &c = other.open(clinic::table::patients);
            c.setBuffering(store::Buffering::OptimisticTable);
            c.goToVisible(0);
            c.setValue(QStringLiteral("endtime"), QDateTime(Workday.addDays(7), QTime(23, 59)));
            c.goToVisible(2);
            c.deleteCurrent();
            // Shortened to end today: never named, so never agreed to.
            c.goToVisible(2);
            c.setValue(QStringLiteral("endtime"), ends);
            ASSERT_TRUE(c.commit().ok());
        });
        prompts.script({Answer::Ok});
        forms::frmpatout::run();
    }
    // Named as they stood when asked; judged as they stand when deleted.
    EXPECT_EQ(askedText(),
        heading() + line(QStringLiteral("Абрамов Борис"), codes.at(1))
            + line(QStringLiteral("Кузнецова Анна"), codes.at(2)) + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), (QList<qint64> {codes.at(0), codes.at(3)}));
}

} // namespace
} // namespace formstest
