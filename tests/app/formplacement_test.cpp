// Every form that a pad opens lies inside the main window's area, however small the screen.
#include "shellfixture.h"

#include <QMdiArea>

namespace shelltest {
namespace {

// Makes the main window small, opens a form by its pad and checks that the whole subwindow lies
// within the MDI area. Each PadForm pairs a pad with the object name of the form it opens, and the
// suite runs once for each pair.
struct PadForm
{
    const char *pad;
    const char *form;
};

void PrintTo(const PadForm &c, std::ostream *os)
{
    *os << c.pad;
}

class FormInsideArea : public ShellTest, public ::testing::WithParamInterface<PadForm>
{
};

TEST_P(FormInsideArea, OpensInsideTheAreaOfASmallMainWindow)
{
    start();
    window()->showNormal();
    window()->resize(560, 400);
    settle();
    clickPad(QString::fromLatin1(GetParam().pad));
    QMdiSubWindow *sub = subWindow(QString::fromLatin1(GetParam().form));
    ASSERT_NE(sub, nullptr);
    // A subwindow's geometry is relative to the viewport, so the bounds start at 0,0. A form 300
    // wide placed at x 300 would reach 600 and fail, since the window is resized to 560.
    const QRect bounds(QPoint(0, 0), window()->mdiArea()->viewport()->size());
    EXPECT_TRUE(bounds.contains(sub->geometry()))
        << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->geometry().width() << "x"
        << sub->geometry().height() << " in " << bounds.width() << "x" << bounds.height();
}

INSTANTIATE_TEST_SUITE_P(Pads, FormInsideArea,
    ::testing::Values(
        PadForm {"doctors", "frmdoct"}, PadForm {"execproc", "frmexecproc"}, PadForm {"procedures", "frmproc"}),
    [](const ::testing::TestParamInfo<PadForm> &info) { return std::string(info.param.pad); });

} // namespace
} // namespace shelltest
