// The command line through Qt's parser, kept apart from printing and running so that it can be tested.
#include "app/commandline.h"

#include "forms/frmpatout.h"
#include "forms/reports.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace app {

// The routines are only stored here as callables. parseCommandLine turns each name into an option
// and hands the chosen callables on in `afterShow`.
std::vector<StartOption> startOptions()
{
    return {
        {QStringLiteral("doctor-report"),
            QStringLiteral("После открытия главного окна составить месячный отчёт врача о процедурах "
                           "(выбор врача и месяца, затем книга LibreOffice Calc по шаблону tup.xlt)."),
            [] { forms::reports(); }},
        // No pad or button leads to the expiry step either: the staff start it this way, each morning for instance.
        {QStringLiteral("expire-vouchers"),
            QStringLiteral("После открытия главного окна удалить отдыхающих, у которых на рабочую дату истекает срок "
                           "путевки (программа сначала назовет их и спросит)."),
            [] { forms::frmpatout::run(); }},
    };
}

namespace {

// Qt's own words of the help and of the parser's errors ("Использование:", "Неизвестный параметр") in Russian
// while the line is read, when Qt's translations are installed.
class RussianParserTexts
{
public:
    // Qt needs an application object to hold a translator. Without one, or when the translation
    // cannot be loaded or installed, `m_translator` stays null and the parser's texts stay in Qt's
    // default language.
    RussianParserTexts()
    {
        if (!QCoreApplication::instance())
            return;
        // Owned locally until both the load and the installation succeed, so a failure frees it
        // and leaves the destructor nothing to take off.
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            && QCoreApplication::installTranslator(translator.get()))
            m_translator = std::move(translator);
    }
    // The body runs before `m_translator` is destroyed, so the application lets go of the
    // translator while it still exists.
    ~RussianParserTexts()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
    }
    RussianParserTexts(const RussianParserTexts &) = delete;
    RussianParserTexts &operator=(const RussianParserTexts &) = delete;

private:
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace

// The order of the checks decides which answer wins. An unknown option is an error even beside
// --help, while `--help extra` prints the help, because surplus arguments are looked at only
// afterwards. Each early return leaves the later fields of the result at their defaults.
CommandLine parseCommandLine(const QStringList &arguments, const std::vector<StartOption> &options)
{
    // Must live until the function returns: errorText() and helpText() look up their words when
    // they are called, not when the parser is built.
    const RussianParserTexts russian;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Вирандо: процедуры, расписание и пациенты медицинского отделения.\n"
                       "Программа работает с базой data/virando.db в текущем каталоге или с сервером базы данных, "
                       "названным в data/server.conf."));
    // Plain options, tested with isSet() below: parse() does not act on them, so the caller
    // decides when to print and leave.
    const QCommandLineOption help(
        QStringList {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Показать эту справку и выйти."));
    const QCommandLineOption version(QStringList {QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Показать версию программы и выйти."));
    // The last argument names a value, which is what makes the option take one; without it this
    // would be a mere switch.
    const QCommandLineOption server(QStringLiteral("server"),
        QStringLiteral("На этот запуск работать с базой данных на сервере PostgreSQL вместо названного в "
                       "data/server.conf: СТРОКА подключения libpq без пароля, например "
                       "\"host=db.clinic dbname=virando sslmode=verify-full\"."),
        QStringLiteral("СТРОКА"));
    const QCommandLineOption createSchema(QStringLiteral("create-schema"),
        QStringLiteral("Для администратора: создать на сервере базы данных таблицы программы и группы ролей "
                       "virando_staff и virando_admin или дополнить их до этой версии программы, затем выйти."));
    const QCommandLineOption copyToServer(QStringLiteral("copy-to-server"),
        QStringLiteral("Для администратора: перенести данные из файла базы данных ФАЙЛ в пустые таблицы программы на "
                       "сервере, сохранив коды и номера строк, затем выйти."),
        QStringLiteral("ФАЙЛ"));
    const QCommandLineOption copyFromServer(QStringLiteral("copy-from-server"),
        QStringLiteral("Для администратора: сохранить данные с сервера в новый файл базы данных ФАЙЛ (переносная "
                       "копия), затем выйти."),
        QStringLiteral("ФАЙЛ"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(server);
    parser.addOption(createSchema);
    parser.addOption(copyToServer);
    const QCommandLineOption backup(QStringLiteral("backup"),
        QStringLiteral("Записать проверенную резервную копию файла базы данных data/virando.db в ФАЙЛ (пока "
                       "другие работают), затем выйти."),
        QStringLiteral("ФАЙЛ"));
    // The help lists options in the order they are added, so this sequence is also what the user
    // reads.
    parser.addOption(copyFromServer);
    parser.addOption(backup);
    // Kept index for index with `options`, because the loop at the end pairs each parsed option
    // with its routine by position.
    std::vector<QCommandLineOption> routineOptions;
    for (const StartOption &option : options) {
        routineOptions.emplace_back(option.name, option.description);
        parser.addOption(routineOptions.back());
    }

    CommandLine result;
    // parse() neither prints nor exits on a bad line, so its text and the code 2 are passed back
    // in the result.
    if (!parser.parse(arguments)) {
        result.outcome = CommandLine::Outcome::Error;
        result.exitCode = 2;
        result.output = parser.errorText() + QLatin1Char('\n');
        return result;
    }
    if (parser.isSet(help)) {
        result.outcome = CommandLine::Outcome::Exit;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = CommandLine::Outcome::Exit;
        // Both values come from the application object's settings, so the caller must set them
        // before parsing, as main does.
        result.output = QStringLiteral("%1 %2\n").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.outcome = CommandLine::Outcome::Error;
        result.exitCode = 2;
        result.output = QStringLiteral("Лишний аргумент: %1\n").arg(parser.positionalArguments().constFirst());
        return result;
    }
    // Left empty when the option is absent, so that `--server` with an empty value can still be
    // told from no option at all.
    if (parser.isSet(server))
        result.server = parser.value(server);
    // Counts different commands, not repetitions: --create-schema with --copy-to-server gives 2
    // and is refused, while --copy-to-server given twice counts as 1 and its last value is used.
    const int commands
        = int(parser.isSet(createSchema)) + int(parser.isSet(copyToServer)) + int(parser.isSet(copyFromServer));
    if (commands > 1) {
        result.outcome = CommandLine::Outcome::Error;
        result.exitCode = 2;
        result.output = QStringLiteral("Команды --create-schema, --copy-to-server и --copy-from-server даются по "
                                       "одной.\n");
        return result;
    }
    if (parser.isSet(createSchema))
        result.admin.kind = AdminCommand::Kind::CreateSchema;
    if (parser.isSet(copyToServer))
        result.admin = {AdminCommand::Kind::CopyToServer, parser.value(copyToServer)};
    if (parser.isSet(copyFromServer))
        result.admin = {AdminCommand::Kind::CopyFromServer, parser.value(copyFromServer)};
    // Backup is left out of the count above, so it needs its own test: --create-schema with
    // --backup gives a count of 1, passes the first check and is refused here.
    if (parser.isSet(backup)) {
        if (commands > 0) {
            result.outcome = CommandLine::Outcome::Error;
            result.exitCode = 2;
            result.output = QStringLiteral("Команда --backup дается без других команд администратора.\n");
            return result;
        }
        result.admin = {AdminCommand::Kind::Backup, parser.value(backup)};
    }
    // Walks the known options rather than the arguments, so the routines keep the table's order:
    // `--expire-vouchers --doctor-report` still runs the report first. Beside an administrator's
    // command they are collected but not run, since main returns before it reaches them.
    for (std::size_t i = 0; i < options.size(); ++i)
        if (parser.isSet(routineOptions[i]) && options[i].run)
            result.afterShow.push_back(options[i].run);
    return result;
}

} // namespace app
