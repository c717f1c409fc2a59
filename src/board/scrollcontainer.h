// A scrollable container: a view area with a client area inside that scrolling moves, optional scroll bars,
// an automatic range, and a scroll handler told a direction code after every step.
#pragma once

#include <QAbstractScrollArea>

namespace board {

class ScrollContainer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Direction codes reported to scrolled().
    enum Direction
    {
        Other = -1,
        LineUp = 0,
        LineDown = 1,
        PageUp = 2,
        PageDown = 3,
        LineLeft = 4,
        LineRight = 5,
        PageLeft = 6,
        PageRight = 7,
    };
    static constexpr int LineStep = 8;

    explicit ScrollContainer(QWidget *parent = nullptr);

    QWidget *clientArea() const { return m_client; }

    // Scroll bars: none or both.
    void setScrollBarsBoth(bool both);
    // On: the range covers the visible controls of the client area; off: the range is 0.
    void setAutoRange(bool on);
    bool autoRange() const { return m_autoRange; }

    // Sizes the client area to the extent of its visible controls and recomputes the range.
    void fitClientArea();

    // The client area's present offsets: 0 unscrolled, negative once scrolled right or down.
    int clientLeft() const;
    int clientTop() const;
    void setClientLeft(int left);
    void setClientTop(int top);

    // Scrolls as a scroll bar step would, reporting the step's direction code.
    void scrollStep(Direction direction);

protected:
    // Called after every scroll step with its direction code.
    virtual void scrolled(int direction);

    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateRanges();
    void barAction(bool vertical, int action);
    void barMoved(bool vertical, int value);

    QWidget *m_client;
    bool m_autoRange = false;
    int m_pendingCode = Other;
    bool m_actionPending = false;
    int m_lastH = 0;
    int m_lastV = 0;
};

} // namespace board
