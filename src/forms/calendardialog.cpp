// CalendarDialog: the month calendar, the shared opening steps and the closing that writes the results.
#include "forms/calendardialog.h"

#include "framework/dialogrunner.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace forms {

CalendarDialog::CalendarDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Календарь"));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calMonth"));
    m_calendar->setAccessibleName(QStringLiteral("Выбор дня"));
    m_calendar->setGridVisible(true);
    // Clicking the day already selected changes no selection, yet it is a choice all the same.
    const auto chosen = [this] { m_dayChosen = true; };
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, chosen);
    connect(m_calendar, &QCalendarWidget::clicked, this, chosen);
    connect(m_calendar, &QCalendarWidget::activated, this, chosen);
}

QDate CalendarDialog::selectedDay() const
{
    return m_calendar->selectedDate();
}

void CalendarDialog::showDay(const QDate &day)
{
    if (!day.isValid())
        return;
    m_calendar->setSelectedDate(day);
    m_calendar->setCurrentPage(day.year(), day.month());
    m_calendar->update();
    m_dayChosen = false;
}

void CalendarDialog::openFrom(QWidget *caller)
{
    // The month calendar: week from Monday, refreshed, in the caller's colour, visible.
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->update();
    if (caller) {
        const QColor back = caller->palette().color(QPalette::Window);
        QPalette p = m_calendar->palette();
        p.setColor(QPalette::Window, back);
        p.setColor(QPalette::Base, back);
        m_calendar->setPalette(p);
        m_calendar->setAutoFillBackground(true);
    }
    m_calendar->setVisible(true);

    // Centred, a fixed dialog border without maximise and minimise, the caption.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen *screen = caller && caller->screen() ? caller->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowTitle(QStringLiteral("Календарь"));

    framework::DialogRunner::run(*this);
    if (caller)
        caller->update();
}

void CalendarDialog::done(int result)
{
    if (!m_written) {
        m_written = true;
        writeResults();
    }
    QDialog::done(result);
}

} // namespace forms
