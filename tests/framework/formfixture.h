// A small database for the framework's tests: owners (a register) and their pets (a child table in a
// grid), a test form over them with the record toolbar, and helpers to click and to read stored rows.
#pragma once

#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "framework/fieldbinding.h"
#include "framework/kurform.h"
#include "framework/picbtns.h"
#include "framework/recordgrid.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/bufferedrows.h"
#include "support/modeltesters.h"
#include "support/rawsql.h"
#include "support/scriptedprompter.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace fixture {

// Types a text into a widget key by key, Cyrillic letters included (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *widget, const QString &text)
{
    // Each event goes straight to the widget with sendEvent, so it is handled before the next one
    // is made and needs no focus. The letter travels as the event's text, with no key code to
    // match it. The loop steps by QChar, which is enough for Cyrillic; a character outside the
    // basic plane would arrive as two halves.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Builds the schema for FormTest's database, which is given this function as its callback. Each
// table is defined before its tags. The pets tag must keep the name "ownercode", because TestForm
// names it when it declares the table and the relation.
inline void define(store::Database &db)
{
    using store::FieldDef;
    store::TableDef owners;
    owners.name = "owners";
    owners.assignsCode = true;
    owners.fields = {FieldDef::integer("code"), FieldDef::text("name", 20), FieldDef::integer("qty"),
        FieldDef::date("born"), FieldDef::logical("active")};
    owners.indexes = {store::IndexDef {"owners_name", {"name"}, true}};
    db.defineTable(owners);
    db.defineTag("owners", store::Tag::onField("owners_name", "name"));
    db.defineTag("owners", store::Tag::onField("code", "code"));

    store::TableDef pets;
    pets.name = "pets";
    pets.fields = {FieldDef::integer("ownercode"), FieldDef::text("pname", 15), FieldDef::real("weight")};
    pets.indexes = {store::IndexDef {"pets_pname", {"pname"}, true}};
    db.defineTable(pets);
    db.defineTag("pets", store::Tag::onField("ownercode", "ownercode"));
}

// The form: owners driven by the toolbar, bound boxes, and (when asked) the grid of the owner's pets.
class TestForm : public framework::kurform
{
public:
    // Declares the tables and builds the widgets; binding waits for openDataSet(), since there are
    // no cursors yet. The widgets have the form as parent and are deleted with it, so the public
    // pointers are valid just as long as the form.
    explicit TestForm(bool withGrid, bool childFirst = false) : kurform(QStringLiteral("frmtest")), m_grid(withGrid)
    {
        setCaption(QStringLiteral("Владельцы"));
        // The two tests of childFirst place pets either before or after owners, never both. With a
        // grid, childFirst gives pets, owners and its absence gives owners, pets; without a grid
        // childFirst has no effect and owners stands alone.
        if (childFirst && withGrid)
            declareTable("pets", "pets", "ownercode");
        declareTable("owners", "owners");
        if (withGrid) {
            if (!childFirst)
                declareTable("pets", "pets", "ownercode");
            // Comes after both tables are declared, whichever was first. It ties the owner's code
            // to the pets tag on ownercode.
            declareRelation("owners", QStringLiteral("code"), "pets", "ownercode");
        }
        auto *layout = new QVBoxLayout(this);
        Picbtns1 = new framework::picbtns(this);
        Picbtns1->usercontrolmode = true;
        layout->addWidget(Picbtns1);
        txtName = new QLineEdit(this);
        txtName->setObjectName("txtName");
        spnQty = new QSpinBox(this);
        spnQty->setObjectName("spnQty");
        chkActive = new QCheckBox(QStringLiteral("Активен"), this);
        chkActive->setObjectName("chkActive");
        cboQty = new QComboBox(this);
        cboQty->setObjectName("cboQty");
        layout->addWidget(txtName);
        layout->addWidget(spnQty);
        layout->addWidget(chkActive);
        layout->addWidget(cboQty);
        if (withGrid) {
            grdPets = new framework::RecordGrid(this);
            grdPets->setObjectName("grdPets");
            layout->addWidget(grdPets);
        }
        resize(560, 420);
    }

    // Binds two controls to the same field: spnQty and cboQty both work on qty. The list knows the
    // codes 1 and 2, while the spinner takes 0 to 99, so a qty of 3 has a number in the spinner
    // but no entry in the list.
    void openDataSet() override
    {
        // The data set is open: its controls are bound now.
        store::Cursor &owners = session().cursor("owners");
        framework::FieldBinding::text(txtName, owners, "name");
        framework::FieldBinding::spinner(spnQty, owners, "qty", 0, 99);
        framework::FieldBinding::check(chkActive, owners, "active");
        framework::FieldBinding::codeList(cboQty, owners, "qty", {{"один", 1}, {"два", 2}});
        if (m_grid) {
            store::Cursor &pets = session().cursor("pets");
            grdPets->bind(pets,
                {{"ownercode", "Код", 0, false, {}}, {"pname", "Кличка", 120, false, {}},
                    {"weight", "Вес", 80, false, [](const store::Cursor &c, int row) -> std::optional<QColor> {
                         // Column 2 is weight, counting from 0 in the order define() gives the
                         // fields of pets; moving a field there means changing this number. The
                         // comparison is strict: 10 keeps the normal colour, 10.5 turns red.
                         if (c.valueAt(row, 2).toDouble() > 10)
                             return QColor(Qt::red);
                         return std::nullopt;
                     }}});
        }
    }

    // The base class loads first. Then owners is made the current table before the toolbar's
    // Init(), so the toolbar starts on owners even when pets was declared first.
    void Load() override
    {
        kurform::Load();
        session().select("owners");
        Picbtns1->Init();
    }

    framework::picbtns *Picbtns1 = nullptr;
    QLineEdit *txtName = nullptr;
    QSpinBox *spnQty = nullptr;
    QCheckBox *chkActive = nullptr;
    QComboBox *cboQty = nullptr;
    framework::RecordGrid *grdPets = nullptr;

private:
    // Keeps the constructor's choice for openDataSet(): without the grid grdPets stays null and
    // the session has no pets cursor to bind.
    bool m_grid;
};

// Base for tests that need an open form. SetUp publishes the test's own database through app(),
// open() creates and loads the form, and the small helpers then work on that form. A test stores
// its rows first if the form is to open on them.
class FormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        framework::app().database = db.get();
    }

    // The form is deleted while app().database still points to the database, and the pointer is
    // cleared after that. Deleting is harmless when the form has already gone, because the
    // QPointer is then null.
    void TearDown() override
    {
        // The handler is shared by the whole program, so one left by a test would otherwise answer
        // the dialogs of the next.
        framework::DialogRunner::setHandler({});
        delete form.data();
        framework::app().database = nullptr;
    }

    // Closes the form and empties both tables, for the next case of a table.
    void reset()
    {
        // Unlike TearDown, this leaves app().database set, so open() can follow at once. The form
        // goes before the rows are deleted, so no open cursor is left over the emptied tables.
        framework::DialogRunner::setHandler({});
        delete form.data();
        support::run(*db, "DELETE FROM pets");
        support::run(*db, "DELETE FROM owners");
    }

    // Another workstation: its own Database on the same file.
    std::unique_ptr<store::Database> otherWorkstation() { return db.otherWorkstation(); }

    // Numbers qty from 1 in the order given: {"Аа", "Бб"} stores 1 and 2. The code is not passed,
    // since the table is defined as assigning it.
    void storeOwners(const QStringList &names)
    {
        QList<QVariantList> rows;
        int qty = 1;
        for (const QString &n : names)
            rows.append({n, qty++});
        support::storeRows(*db, "owners", {"name", "qty"}, rows);
    }

    void storePets(const QList<std::tuple<int, QString, double>> &rows)
    {
        QList<QVariantList> values;
        for (const auto &[owner, name, weight] : rows)
            values.append({owner, name, weight});
        support::storeRows(*db, "pets", {"ownercode", "pname", "weight"}, values);
    }

    QVariant scalar(const QString &sql) { return db.scalar(sql); }

    // Reads past the form, straight from the table. The order is that of the rows' rowid rather
    // than of their names, and padding is trimmed so that plain names can be compared.
    QStringList storedNames()
    {
        QStringList out;
        support::SqlRows q = db.run("SELECT name FROM owners ORDER BY rowid");
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    }

    // Loads the form before showing it, then puts its models through the model testers. The
    // reference is good until the form is deleted. A form opened earlier is not closed here, so
    // call reset() before opening another.
    TestForm &open(bool withGrid = false, bool childFirst = false)
    {
        form = new TestForm(withGrid, childFirst);
        form->load();
        form->show();
        support::testEveryModel(form);
        return *form;
    }

    // This helper and owners() dereference the form, so open() must have run and the form must
    // still exist.
    framework::picbtns &bar() { return *form->Picbtns1; }
    store::Cursor &owners() { return form->session().cursor("owners"); }
    void click(QToolButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    QString currentName() { return owners().value("name").toString().trimmed(); }

    // Must stay above db, whose initializer asks it for the path. Members are destroyed in reverse
    // order, so the database goes before its folder is removed.
    QTemporaryDir dir;
    support::TestDatabase db {dir.filePath("data/virando.db"), define, 100};
    // A QPointer turns null by itself when the form is deleted elsewhere, for instance on closing,
    // which is how tests can see that it is gone.
    QPointer<TestForm> form;
};

} // namespace fixture
