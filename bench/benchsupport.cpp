#include "benchsupport.h"

#include "clinic/tables.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSqlQuery>

namespace benchsupport {

PaintWatch::PaintWatch(QWidget *widget) : m_widget(widget)
{
    widget->installEventFilter(this);
}

PaintWatch::~PaintWatch()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
}

bool PaintWatch::wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (!m_painted && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return m_painted;
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Paint)
        m_painted = true;
    return false;
}

SampleFile::SampleFile() : db(std::make_unique<store::Database>(dir.filePath(QStringLiteral("virando.db"))))
{
    clinic::defineTables(*db);
}

int SampleFile::scalar(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = store::sql::exec(db->connection(), sql, params);
    return q.next() ? q.value(0).toInt() : 0;
}

int runOffscreen(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
