// A simple report designer: the title, the fields to print and their order; saves a report definition.
#pragma once

#include "framework/reportdefinition.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {
class Cursor;
}

namespace framework {

class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(const store::Cursor &cursor, const QString &path, QWidget *parent = nullptr);

    ReportDefinition definition() const;
    const QString &path() const { return m_path; }

    QLineEdit *txtTitle;
    QListWidget *lstFields; // every field, ticked when it is printed, in the order of printing
    QPushButton *cmdUp;
    QPushButton *cmdDown;
    QPushButton *cmdSave;
    QPushButton *cmdCancel;

private:
    void move(int step);
    void save();

    QString m_path;
};

} // namespace framework
