// The doctor dialog `frmselectdoctor`: a list of the doctors' names bound to the opener's `doctorcode`.
#pragma once

#include "forms/binding.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QPushButton;

namespace store {
class Database;
class DataSession;
} // namespace store

namespace forms {

class frmselectdoctor : public QDialog
{
    Q_OBJECT
public:
    // The list shows the doctor whose code `doctorcode` holds and writes the code of the doctor picked.
    frmselectdoctor(store::Database &database, Binding<qint64> doctorcode, QWidget *parent = nullptr);
    ~frmselectdoctor() override;

    QComboBox *cboDoctor;
    QPushButton *cmdOk; // "ОК"

    // Opens the dialog modally and waits for it.
    int openModal();

private:
    std::unique_ptr<store::DataSession> m_session;
    Binding<qint64> m_doctorcode;
};

} // namespace forms
