// The login to the database server, for when the server asks for a password that ~/.pgpass does not hold: the
// user name and the password, typed by the person at the workstation. The password is handed to the connection
// and kept nowhere else: never written to a file or to the error log.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace framework {

class LoginDialog : public QDialog
{
public:
    // `server` names the server as the user knows it (its host); `user` is filled in beforehand when known.
    explicit LoginDialog(const QString &server, const QString &user = {}, QWidget *parent = nullptr);
    ~LoginDialog() override;

    QString userName() const;
    QString password() const;

    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace framework
