// The board's pages chosen from a list instead of tabs: a line that filters the list as an executor's or a
// procedure's name is typed, the list of the pages that match, and the caption of the page shown. The page
// frame uses it when its tab rows would take more than half of the board.
#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;

namespace board {

// The captions of the pages, the shown one in bold.
class PageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void append(const QString &caption);
    void setShown(int row);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList m_captions;
    int m_shown = -1;
};

class PageChooser : public QWidget
{
    Q_OBJECT
public:
    static const QString Placeholder;
    static const QString FilterName; // the accessible names
    static const QString ListName;

    explicit PageChooser(QWidget *parent = nullptr);

    // A page at the end of the list, named by its caption; `names` are what typing finds it by.
    void addPage(const QString &caption, const QStringList &names);
    void setShownPage(int number); // marks the page shown, 1-based
    QLineEdit *filter() const { return m_filter; }
    QListView *list() const { return m_list; }
    // The pages that the typed text leaves in the list, in page order.
    QList<int> matchingPages() const;
    // Whether every word of `typed` is in one of `names`, regardless of case, and of Ё against Е.
    static bool matches(const QString &typed, const QStringList &names);

signals:
    void pageChosen(int number);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter();
    void layoutList();
    void choose(int row);
    bool shows(int row) const; // whether the row is in the list and matches what is typed
    int currentRow() const; // -1 when none
    void setCurrentRow(int row);

    QLineEdit *m_filter;
    QLabel *m_shown;
    QListView *m_list;
    PageListModel *m_model;
    QList<QStringList> m_names; // by row
    int m_shownPage = 0;
};

} // namespace board
