// The report designer's list of fields with ticks and order buttons.
#include "framework/reportdesigner.h"

#include "framework/errlog.h"
#include "framework/prompter.h"
#include "store/cursor.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace framework {

// Lets the user pick a report's fields, their order and its title, and writes the choice to the
// given path. The constructor fills the list with a ticked row for each field of the cursor; a
// file already at the path is not read. The list is the working state: a row's text is the field
// name, its place is the printing order, and its width travels with it as item data. definition
// reads the list back, and save closes the dialog only after the file is written.
ReportDesigner::ReportDesigner(const store::Cursor &cursor, const QString &path, QWidget *parent)
    : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("reportdesigner"));
    setWindowTitle(QStringLiteral("Конструктор отчета: %1").arg(QFileInfo(path).fileName()));
    txtTitle = new QLineEdit(cursor.alias());
    // The same limit that load checks, so a title typed here is not refused when the report is
    // read.
    txtTitle->setMaxLength(ReportDefinition::MaxTitle);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    lstFields = new QListWidget;
    lstFields->setObjectName(QStringLiteral("lstFields"));
    for (int i = 0; i < cursor.fieldCount(); ++i) {
        auto *item = new QListWidgetItem(cursor.field(i).name, lstFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        const store::FieldDef &f = cursor.field(i);
        // A text column is at least as wide as its name, which also serves as its header: a field
        // "comment" of width 3 gets 7. The other types get fixed widths.
        const int width = f.type == store::FieldType::Text ? std::max(f.width, int(f.name.size()))
            : f.type == store::FieldType::DateTime         ? 19
            : f.type == store::FieldType::Date             ? 10
                                                           : 8;
        item->setData(Qt::UserRole, width);
    }
    cmdUp = new QPushButton(QStringLiteral("Выше"));
    cmdDown = new QPushButton(QStringLiteral("Ниже"));
    cmdSave = new QPushButton(QStringLiteral("Сохранить"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdCancel = new QPushButton(QStringLiteral("Отмена"));
    connect(cmdUp, &QPushButton::clicked, this, [this] { move(-1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { move(1); });
    connect(cmdSave, &QPushButton::clicked, this,
        guarded(QStringLiteral("ReportDesigner.cmdSave.Click"), this, &ReportDesigner::save));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *order = new QVBoxLayout;
    order->addWidget(cmdUp);
    order->addWidget(cmdDown);
    order->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(lstFields);
    middle->addLayout(order);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    // The widgets and inner layouts made without a parent come to belong to the dialog through
    // this layout, and are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Заголовок:")));
    layout->addWidget(txtTitle);
    layout->addWidget(new QLabel(QStringLiteral("Поля отчета:")));
    layout->addLayout(middle);
    layout->addLayout(buttons);
}

void ReportDesigner::move(int step)
{
    const int row = lstFields->currentRow();
    const int target = row + step;
    // No current row gives -1, and a step beyond either end is ignored: from the first row, up
    // would lead to -1.
    if (row < 0 || target < 0 || target >= lstFields->count())
        return;
    // takeItem hands the item over to the caller, so it has to go back into the list; its tick and
    // width move along with it.
    QListWidgetItem *item = lstFields->takeItem(row);
    lstFields->insertItem(target, item);
    // The moved field stays current, so pressing the button again moves the same field further.
    lstFields->setCurrentRow(target);
}

ReportDefinition ReportDesigner::definition() const
{
    ReportDefinition d;
    d.title = txtTitle->text();
    for (int i = 0; i < lstFields->count(); ++i) {
        const QListWidgetItem *item = lstFields->item(i);
        // The field name is used for the header too, as the dialog has no place to enter another.
        if (item->checkState() == Qt::Checked)
            d.columns.append({item->text(), item->text(), item->data(Qt::UserRole).toInt()});
    }
    return d;
}

void ReportDesigner::save()
{
    const ReportDefinition d = definition();
    // A report without columns could be written, but load would refuse it.
    if (d.columns.isEmpty()) {
        prompter().ask(QStringLiteral("Выберите хотя бы одно поле отчета."), QStringLiteral("Внимание!"));
        return;
    }
    QString error;
    if (!d.save(m_path, &error)) {
        prompter().ask(QStringLiteral("Не удалось сохранить отчет: %1").arg(error), QStringLiteral("Внимание!"));
        // The dialog stays open with the choices as they were, so the user can try again or
        // cancel.
        return;
    }
    accept();
}

} // namespace framework
