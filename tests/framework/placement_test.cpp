// Where a form opens: inside the main window's area or the screen, however large it would be, and where it
// stood when it last closed while that still fits.
#include "formfixture.h"
#include "framework/formplacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>

using fixture::TestForm;

namespace {

// Opens forms through framework::showForm() instead of FormTest::open(), with or without a main
// window area. A kept place is tested by closing the frame and opening a new form in the same
// test, with the settings in a temporary folder carrying it across.
class PlacementTest : public fixture::FormTest
{
protected:
    void SetUp() override
    {
        fixture::FormTest::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        // The user's own settings are never touched: a folder of the test's, and the program named as it names
        // itself at start-up.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("virando-test"));
        QSettings().clear();
    }

    // The order matters. The form goes first, so anything it stores on closing is wiped by the
    // clear() below, and clear() comes before the organization name is reset, because QSettings
    // finds its store by that name. The area is a member of this fixture, so app() must not keep
    // its address. The base class then finds the form already null.
    void TearDown() override
    {
        delete form.data();
        settle();
        QSettings().clear();
        QCoreApplication::setOrganizationName(QString());
        framework::app().mdiArea = nullptr;
        fixture::FormTest::TearDown();
    }

    static void settle()
    {
        // Outside a running event loop processEvents() leaves deleteLater() objects alone, so
        // their events are sent by hand first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The area is shown and its events handled before it is published, so its viewport has its
    // real size when a form is placed. Calling this again resizes the same area.
    void showArea(const QSize &size)
    {
        area.resize(size);
        area.show();
        settle();
        framework::app().mdiArea = &area;
    }

    // Frames are positioned relative to the viewport, not the area widget, so the bounds start at
    // 0, 0 and leave out the area's own border.
    QRect areaBounds() const { return QRect(QPoint(0, 0), area.viewport()->size()); }

    // The size is set before showForm(), which therefore gets the form as large as the test wants
    // it and has to fit it in.
    TestForm &openShown(const QSize &size = QSize(560, 420))
    {
        auto *f = new TestForm(false);
        f->resize(size);
        form = f;
        f->load();
        framework::showForm(f);
        settle();
        return *f;
    }

    // Null when the form is gone, and also when it was opened alone and has no subwindow around
    // it.
    QMdiSubWindow *frame() const { return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr; }

    // The last check matters: the old form must really be deleted before a new one is opened, so
    // that the new one depends on the kept place.
    void closeFrame()
    {
        ASSERT_NE(frame(), nullptr);
        ASSERT_TRUE(frame()->close());
        settle();
        ASSERT_TRUE(form.isNull());
    }

    QTemporaryDir settingsDir;
    QMdiArea area;
};

struct AreaCase
{
    const char *name;
    QSize area;
    QSize form;
    bool shrinks;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of AreaCase.
// Failures then show the case's name instead of its bytes.
void PrintTo(const AreaCase &c, std::ostream *os)
{
    *os << c.name;
}

class AreaPlacement : public PlacementTest, public ::testing::WithParamInterface<AreaCase>
{
};

TEST_P(AreaPlacement, AFormOpensInsideTheAreaShrunkOnlyWhenLarger)
{
    const AreaCase &c = GetParam();
    showArea(c.area);
    openShown(c.form);
    ASSERT_NE(frame(), nullptr);
    const QRect bounds = areaBounds();
    EXPECT_TRUE(bounds.contains(frame()->geometry()))
        << frame()->geometry().width() << "x" << frame()->geometry().height() << " in " << bounds.width() << "x"
        << bounds.height();
    if (c.shrinks) {
        // One side filling the area is enough: a 560x420 form in a 900x300 area is cut in height
        // alone. In the other branch the form itself, not its frame, must keep the size asked for.
        EXPECT_TRUE(frame()->width() == bounds.width() || frame()->height() == bounds.height());
    } else {
        EXPECT_EQ(form->size(), c.form);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AreaPlacement,
    ::testing::Values(AreaCase {"LargerThanTheArea", {400, 300}, {560, 420}, true},
        AreaCase {"TallerThanTheArea", {900, 300}, {560, 420}, true},
        AreaCase {"WiderThanTheArea", {400, 800}, {560, 420}, true},
        AreaCase {"FitsAsItIs", {900, 700}, {560, 420}, false}),
    [](const ::testing::TestParamInfo<AreaCase> &info) { return std::string(info.param.name); });

TEST_F(PlacementTest, AMovedAndResizedFormOpensAgainWhereItWas)
{
    showArea({900, 700});
    openShown();
    // Ends at 440 by 330, well inside the 900x700 area, so nothing has to be adjusted on
    // reopening.
    const QRect moved(40, 30, 400, 300);
    frame()->setGeometry(moved);
    closeFrame();

    openShown();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->geometry(), moved);
}

TEST_F(PlacementTest, AKeptPlaceThatNoLongerFitsIsNotUsed)
{
    showArea({900, 700});
    openShown();
    // Reaches 820 by 630: inside 900x700, but beyond 600x450 in both directions.
    const QRect moved(420, 330, 400, 300);
    frame()->setGeometry(moved);
    closeFrame();

    showArea({600, 450}); // a smaller screen, or a larger scale
    ASSERT_FALSE(areaBounds().contains(moved));
    openShown();
    ASSERT_NE(frame(), nullptr);
    EXPECT_NE(frame()->geometry(), moved);
    EXPECT_TRUE(areaBounds().contains(frame()->geometry()));
}

TEST_F(PlacementTest, AFormAloneOpensInsideTheScreen)
{
    // showArea() is not called, so the form is a window of its own and the screen is the limit. It
    // is asked for 300 by 200 more than the screen has, and frameGeometry() counts the title bar
    // too.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TestForm &f = openShown(screen.size() + QSize(300, 200));
    EXPECT_TRUE(screen.contains(f.frameGeometry()));
}

TEST(FitInside, ShrinksAndMovesIntoTheArea)
{
    // The area spans x 10 to 310 and y 20 to 220. The first rectangle is cut from 500 to 300 wide,
    // keeps its height and moves to the corner. The second would end at 350 by 280, so it moves
    // back by 40 and 60 with its size unchanged. The third already fits and is left alone.
    const QRect area(10, 20, 300, 200);
    EXPECT_EQ(framework::fitInside(QRect(0, 0, 500, 100), area), QRect(10, 20, 300, 100));
    EXPECT_EQ(framework::fitInside(QRect(250, 180, 100, 100), area), QRect(210, 120, 100, 100));
    EXPECT_EQ(framework::fitInside(QRect(50, 50, 100, 100), area), QRect(50, 50, 100, 100));
}

} // namespace
