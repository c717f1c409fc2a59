// The record search dialog ("Поиск"): leaves the table filtered by the last successful search, or without
// any filter.
#pragma once

#include <QDialog>

class QPushButton;
class QWidget;

namespace store {
class Cursor;
}

namespace framework {

class searchclass;

class searchform : public QDialog
{
    Q_OBJECT
public:
    explicit searchform(store::Cursor &cursor, QWidget *parent = nullptr);

    searchclass *Searchclass1;
    QWidget *Commandgroup1;
    QPushButton *cmdSearch; // "Поиск"
    QPushButton *cmdAll; // "Все"
    QPushButton *cmdCancel; // "Отмена"

    void reject() override; // Esc and the close box: as "Все"

private:
    void search();
    void showAll();

    store::Cursor &m_cursor;
};

} // namespace framework
