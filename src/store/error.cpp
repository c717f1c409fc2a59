// Error numbers, their messages, and the exception of unexpected errors.
#include "store/error.h"

namespace store {

// Every number gets some text, and only NoError gives a null string; Result::failure and Error
// count on this when they are given no message. The parameter is a plain int, so a number added to
// ErrorNumber without a case here quietly gets the general text at the end.
QString errorMessage(int number)
{
    switch (number) {
    case NoError:
        return {};
    case PrimaryKeyNotUnique:
        return QStringLiteral("Значение первичного ключа не уникально.");
    case TriggerFailed:
        return QStringLiteral("Триггер базы данных отклонил изменение.");
    case NullNotAllowed:
        return QStringLiteral("Поле не допускает пустых значений (NULL).");
    case FieldRuleViolated:
        return QStringLiteral("Нарушено правило поля.");
    case RecordRuleViolated:
        return QStringLiteral("Нарушено правило записи.");
    case ChangedByOther:
        return QStringLiteral("Запись изменена другим пользователем после чтения.");
    case RecordInUse:
        return QStringLiteral("Запись используется другим пользователем.");
    case UniqueIndexViolated:
        return QStringLiteral("Значение нарушает уникальность индекса.");
    case FileInUse:
        return QStringLiteral("Файл базы данных занят другой программой.");
    case FileReadOnly:
        return QStringLiteral("База данных открыта только для чтения: изменения не сохраняются.");
    case FileDamaged:
        return QStringLiteral("Файл базы данных поврежден.");
    case FileNotDatabase:
        return QStringLiteral("Файл не является файлом базы данных.");
    case FileNotOpened:
        return QStringLiteral("Файл базы данных не удалось открыть.");
    case DiskFull:
        return QStringLiteral("На диске нет места: изменения не записаны.");
    case OpeningCancelled:
        return QStringLiteral("Открытие базы данных отменено.");
    case ServerNotReached:
        return QStringLiteral("Нет связи с сервером базы данных.");
    case ServerLoginRefused:
        return QStringLiteral("Сервер базы данных не принял имя пользователя или пароль.");
    case ServerRefused:
        return QStringLiteral("Сервер базы данных отказал в подключении.");
    case ServerSchemaOutdated:
        return QStringLiteral("Таблицы программы на сервере базы данных не созданы или устарели.");
    case ServerTooOld:
        return QStringLiteral("Версия сервера базы данных старее, чем нужно программе.");
    case AliasNotFound:
        return QStringLiteral("Таблица с таким псевдонимом не открыта.");
    case NoCurrentRecord:
        return QStringLiteral("Нет текущей записи.");
    case FieldNotFound:
        return QStringLiteral("Поле не найдено.");
    case ValueTooLong:
        return QStringLiteral("Значение длиннее поля.");
    case WrongType:
        return QStringLiteral("Значение не подходит к типу поля.");
    // GeneralFailure has no case of its own and lands here, as does any number outside the enum.
    default:
        return QStringLiteral("Ошибка базы данных.");
    }
}

// `number` must not be NoError, because ok() looks at the number alone and would report success
// whatever the message says. The stage, row and detail keep their defaults until the caller sets
// them.
Result Result::failure(int number, const QString &message, const QString &statement)
{
    Result r;
    r.number = number;
    r.message = message.isEmpty() ? errorMessage(number) : message;
    r.statement = statement;
    return r;
}

Error::Error(int number, QString message, QString statement, int line, QString routine)
    : m_number(number),
      m_message(message.isEmpty() ? errorMessage(number) : std::move(message)),
      m_statement(std::move(statement)),
      m_line(line),
      m_routine(std::move(routine))
{
    // what() hands out a pointer into m_what, so the UTF-8 text is built once here and lives as
    // long as the exception. The message is put in last, so a "%1" within it stays as written.
    m_what = QStringLiteral("%1: %2").arg(m_number).arg(m_message).toUtf8();
}

// The stage and row of a failed commit are not carried over; line and routine stay unset until
// at() is called.
Error::Error(const Result &result) : Error(result.number, result.message, result.statement)
{
    m_detail = result.detail;
}

// Returns the same object so that calls can be chained. m_what is not rebuilt, so what() never
// shows the routine or line.
Error &Error::at(QString routine, int line)
{
    m_routine = std::move(routine);
    m_line = line;
    return *this;
}

Error &Error::withDetail(QString detail)
{
    m_detail = std::move(detail);
    return *this;
}

} // namespace store
