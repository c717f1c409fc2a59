// Binding: where a dialog reads a value from or writes its result to, named by the opener as a typed
// object rather than by text: a variable the opener can see, a field of the current row of one of its
// open tables, or (to read only) a fixed value or an expression.
#pragma once

#include "store/cursor.h"
#include "store/error.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace forms {

template<typename T> class Binding
{
public:
    // An empty binding: the dialog skips it.
    Binding() = default;

    // A variable of the opener's, read and written in place; it must outlive the dialog.
    static Binding variable(T &target)
    {
        Binding b;
        T *p = &target;
        b.m_read = [p] { return *p; };
        b.m_write = [p](const T &value) { *p = value; };
        return b;
    }

    // A field of the cursor's current row, looked up when the dialog uses it. The field's type must hold T.
    static Binding field(store::Cursor &cursor, const QString &fieldName)
    {
        const int index = cursor.fieldIndex(fieldName);
        if (index < 0)
            throw store::Error(store::FieldNotFound,
                QStringLiteral("Поле %1 не найдено в таблице %2.").arg(fieldName, cursor.alias()), fieldName);
        if (!fieldHolds(cursor.field(index).type))
            throw store::Error(store::WrongType,
                QStringLiteral("Поле %1 таблицы %2 другого типа.").arg(fieldName, cursor.alias()), fieldName);
        Binding b;
        QPointer<store::Cursor> c(&cursor);
        b.m_read = [c, index] { return c ? c->value(index).template value<T>() : T(); };
        b.m_write = [c, index](const T &value) {
            if (c)
                c->setValue(index, QVariant::fromValue(value));
        };
        return b;
    }

    // Read-only sources of an initial value.
    static Binding value(const T &fixed)
    {
        Binding b;
        b.m_read = [fixed] { return fixed; };
        return b;
    }
    static Binding expression(std::function<T()> evaluate)
    {
        Binding b;
        b.m_read = std::move(evaluate);
        return b;
    }

    bool isEmpty() const { return !m_read && !m_write; }
    bool isWritable() const { return bool(m_write); }

    T read() const { return m_read ? m_read() : T(); }
    // Writes through; a read-only or empty binding takes nothing.
    void write(const T &value) const
    {
        if (m_write)
            m_write(value);
    }

private:
    static bool fieldHolds(store::FieldType type)
    {
        if constexpr (std::is_same_v<T, QDate>)
            return type == store::FieldType::Date;
        else if constexpr (std::is_same_v<T, QDateTime>)
            return type == store::FieldType::DateTime;
        else if constexpr (std::is_same_v<T, QString>)
            return type == store::FieldType::Text;
        else if constexpr (std::is_same_v<T, bool>)
            return type == store::FieldType::Logical;
        else if constexpr (std::is_integral_v<T>)
            return type == store::FieldType::Integer;
        else if constexpr (std::is_floating_point_v<T>)
            return type == store::FieldType::Real || type == store::FieldType::Integer;
        else
            return true;
    }

    std::function<T()> m_read;
    std::function<void(const T &)> m_write;
};

} // namespace forms
