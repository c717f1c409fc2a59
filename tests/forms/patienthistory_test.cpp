// The patients form's "История": the current guest's changes, as the history window lists them, opened only
// while the form is viewing.
#include "board/historywindow.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "store/database.h"

#include <QTableWidget>
#include <QToolButton>

namespace formstest {
namespace {

// Edits one guest through the patients form and reads back what the history button's window shows.
// The guest is stored before the form opens, so she is the current one. The edit is then saved
// through the form, and the dialog handler copies the window's title and cells out, to be compared
// after the click. The same button is also clicked in the middle of the edit, where no dialog is
// expected.
class PatientHistory : public FormsTest
{
protected:
    void TearDown() override
    {
        // The form goes first, so it is destroyed before the base fixture's teardown runs.
        form.reset();
        FormsTest::TearDown();
    }
    forms::frmpatients &open()
    {
        form = std::make_unique<forms::frmpatients>();
        // The unique_ptr owns the form; if Qt deleted it on close as well, it would be destroyed
        // twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        return *form;
    }
    std::unique_ptr<forms::frmpatients> form;
};

TEST_F(PatientHistory, TheButtonBesideDoctorsListsTheGuestsRowAndItsEditNewestFirst)
{
    const qint64 code = addRows(clinic::table::patients,
        {{QStringLiteral("Сидорова Мария"), QDateTime(QDate(2012, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2012, 3, 31), QTime(23, 59)), QStringLiteral("коммерческая")}})
                            .constFirst();
    forms::frmpatients &f = open();
    ASSERT_EQ(f.currentPatient(), std::optional<int>(int(code)));
    EXPECT_EQ(f.cmdHistory->text(), QStringLiteral("История"));
    EXPECT_EQ(f.cmdHistory->parentWidget(), f.cmdDoctors->parentWidget());

    click(f.Picbtns1->cmdEdit);
    ASSERT_TRUE(f.Picbtns1->EditMode);
    click(f.cmdHistory);
    EXPECT_EQ(dialogsShown, 0) << "nothing while editing";
    f.txtName->selectAll();
    typeText(f.txtName, QStringLiteral("Сидорова-Ким Мария"));
    click(f.Picbtns1->cmdAdd);
    ASSERT_FALSE(f.Picbtns1->EditMode);

    const store::Writer w = db->engine().writer();
    const QString who = w.login + QStringLiteral(", ") + w.workstation;
    QStringList lines;
    QString title;
    expectDialog([&](QDialog &d) {
        auto *window = qobject_cast<board::HistoryWindow *>(&d);
        EXPECT_NE(window, nullptr);
        // An ASSERT macro returns void and would not compile in a lambda that returns int, so a
        // null window is handled by hand.
        if (!window)
            return int(QDialog::Rejected);
        title = d.windowTitle();
        for (int r = 0; r < window->list()->rowCount(); ++r) {
            QStringList cells;
            // Column 0 is skipped, so its text takes no part in the comparison.
            for (int c = 1; c < window->list()->columnCount(); ++c)
                cells << window->list()->item(r, c)->text();
            lines << cells.join(QStringLiteral(" | "));
        }
        d.close();
        return d.result();
    });
    click(f.cmdHistory);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(title, QStringLiteral("История изменений: Сидорова-Ким Мария"));
    EXPECT_EQ(lines,
        QStringList({who + QStringLiteral(" | Пациент | изменено поле «Ф.И.О.» | Сидорова Мария → Сидорова-Ким Мария"),
            who
                + QStringLiteral(" | Пациент | записан | Сидорова Мария; 01.03.2012 00:00:00; 31.03.2012 23:59:00; "
                                 "коммерческая")}));
    EXPECT_EQ(f.session().currentAlias(), clinic::table::patients) << "the form's current table as it was";
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
} // namespace formstest
