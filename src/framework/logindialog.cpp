// The server's login dialog: two boxes, OK and Cancel.
#include "framework/logindialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace framework {

LoginDialog::LoginDialog(const QString &server, const QString &user, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Вход на сервер базы данных"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *where = new QLabel(QStringLiteral("Сервер: %1").arg(server), this);
    where->setObjectName(QStringLiteral("server"));
    layout->addWidget(where);

    auto *form = new QFormLayout;
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("user"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    // Neither the clipboard nor an input method's memory gets the password.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    form->addRow(QStringLiteral("Имя пользователя:"), m_user);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Without a user name there is nobody to log in.
    auto allowOk = [this] { m_ok->setEnabled(!m_user->text().trimmed().isEmpty()); };
    connect(m_user, &QLineEdit::textChanged, this, allowOk);
    allowOk();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    (user.isEmpty() ? m_user : m_password)->setFocus();
    // Wide enough for the title bar to show the whole title beside its buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 12 * fontMetrics().averageCharWidth() + 120);
}

LoginDialog::~LoginDialog()
{
    m_password->clear();
}

QString LoginDialog::userName() const
{
    return m_user->text().trimmed();
}

QString LoginDialog::password() const
{
    return m_password->text();
}

} // namespace framework
