// The timetables form opened from its pad: a pair added there without a timetable makes the board's pad unavailable
// once the form closes, and a timetable given to it makes the pad available again.
#include "clinic/globals.h"
#include "forms/execprocbtns.h"
#include "forms/frmexecproc.h"
#include "framework/addoptionform.h"
#include "framework/dialogrunner.h"
#include "shellfixture.h"
#include "support/rawsql.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

namespace shelltest {
namespace {

class ExecProcMenuTest : public ShellTest
{
protected:
    void TearDown() override
    {
        framework::DialogRunner::setHandler({});
        ShellTest::TearDown();
    }

    void exec(const QString &sql) { ASSERT_TRUE(support::run(*startup.database(), sql)) << sql.toStdString(); }

    // Adds through the toolbar, answering the add dialog with the option: 1 a pair, 2 a timetable row.
    static void add(forms::frmexecproc *form, int option)
    {
        framework::DialogRunner::setHandler([option](QDialog &d) {
            auto &options = dynamic_cast<framework::addoptionform &>(d);
            QTest::mouseClick(option == 1 ? options.opt1 : options.opt2, Qt::LeftButton);
            QTest::mouseClick(options.cmdAdd, Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(form->Picbtns1->cmdAdd, Qt::LeftButton);
    }

    forms::frmexecproc *openForm()
    {
        clickPad(QStringLiteral("execproc"));
        QMdiSubWindow *sub = subWindow(QStringLiteral("frmexecproc"));
        return sub ? qobject_cast<forms::frmexecproc *>(sub->widget()) : nullptr;
    }
};

TEST_F(ExecProcMenuTest, PairAddedWithoutATimetableMakesTheBoardPadUnavailableWhenTheFormCloses)
{
    start();
    exec(QStringLiteral("INSERT INTO executors (code, name) VALUES (5, 'Петров П.П.')"));
    exec(QStringLiteral("INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES (12, 'Массаж', "
                        "'неважно', 1, -1)"));
    ASSERT_TRUE(pad(QStringLiteral("schedule"))->isEnabled());

    forms::frmexecproc *form = openForm();
    ASSERT_NE(form, nullptr) << "the pad opens the timetables form";
    EXPECT_FALSE(pad(QStringLiteral("execproc"))->isEnabled());
    add(form, 1);
    ASSERT_TRUE(form->Picbtns1->AddMode);
    QTest::keyClick(form->cboExecutor, Qt::Key_Home);
    QTest::keyClick(form->cboProcedure, Qt::Key_Home);
    QTest::mouseClick(form->Picbtns1->cmdAdd, Qt::LeftButton);
    ASSERT_FALSE(form->Picbtns1->EditMode);
    EXPECT_TRUE(pad(QStringLiteral("schedule"))->isEnabled()) << "nothing is computed while the form is open";

    QTest::mouseClick(form->Picbtns1->cmdExit, Qt::LeftButton);
    settle();
    EXPECT_EQ(openWindows(QStringLiteral("frmexecproc")), 0);
    EXPECT_FALSE(clinic::globals().isgraph);
    EXPECT_FALSE(pad(QStringLiteral("schedule"))->isEnabled());
    EXPECT_TRUE(pad(QStringLiteral("execproc"))->isEnabled());

    // The pair's first timetable row, then the form closed again: the board can be opened.
    form = openForm();
    ASSERT_NE(form, nullptr);
    add(form, 2);
    form->graphics().setValue(QStringLiteral("begintime"), QStringLiteral("09:00"));
    QTest::mouseClick(form->Picbtns1->cmdAdd, Qt::LeftButton);
    subWindow(QStringLiteral("frmexecproc"))->close();
    settle();
    EXPECT_TRUE(clinic::globals().isgraph);
    EXPECT_TRUE(pad(QStringLiteral("schedule"))->isEnabled());
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
} // namespace shelltest
