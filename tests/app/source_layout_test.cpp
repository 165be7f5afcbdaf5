// The source tree keeps the house layout a reader relies on: a class's member functions are all
// defined in one source file; a header declares at most one QObject class (a class with Q_OBJECT),
// and a header that declares one is named after it in snake case (`TakeSaveStatusModel` in
// take_save_status_model.h; plain types may sit beside it, and a header without a QObject class
// is held to no name); data members are named one way (`name_`).

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace {

QString sourceDir() { return qEnvironmentVariable("SORV_SOURCE_DIR") + "/src"; }

QStringList filesUnder(const QString& dir, const QStringList& patterns)
{
    QStringList files;
    QDirIterator it(dir, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString textOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString relative(const QString& path) { return path.mid(sourceDir().size() + 1); }

// The class whose member function a line defines, or nothing. Definitions start at the line's
// first column (the house layout); a call, a declaration or an initialiser does not count.
QString classDefinedOn(const QString& line)
{
    static const QRegularExpression definition(
        R"(^(?:template\s*<[^>]*>\s*)?(?:[\w:<>,*&]+\s+[*&]?)*((?:\w+(?:<[^()]*>)?::)+)~?(?:operator\W+?|\w+)\s*\()");
    static const QRegularExpression statement(R"(^(?:return|co_return|throw|else|case|new|delete)\b)");
    if (line.isEmpty() || line.front().isSpace() || line.trimmed().endsWith(';') || statement.match(line).hasMatch())
        return {};
    const auto match = definition.match(line);
    if (!match.hasMatch() || match.capturedStart() != 0)
        return {};
    QString owner = match.captured(1);
    owner.chop(2);
    owner.remove(QRegularExpression("<[^()]*>"));
    if (owner.isEmpty() || !owner.front().isUpper() || owner.startsWith("std::"))
        return {};
    return owner;
}

TEST(SourceLayout, TheDefinitionScanReadsTheHouseLayout)
{
    const struct {
        const char* line;
        const char* owner;
    } cases[] = {
        {"void SorvTape::clear()", "SorvTape"},
        {"SorvTape::SorvTape(int frames)", "SorvTape"},
        {"SorvTape::~SorvTape()", "SorvTape"},
        {"QString TakeSaver::Job::name() const", "TakeSaver::Job"},
        {"std::vector<float> Meter::peaks(int n) const", "Meter"},
        {"const QString& Folders::root() const", "Folders"},
        {"Meter& Meter::operator=(const Meter& other)", "Meter"},
        {"template <typename T> T Ring<T>::pop()", "Ring"},
        {"    void SorvTape::clear()", ""},
        {"void SorvTape::clear();", ""},
        {"std::size_t hashOf(const QString& text)", ""},
        {"auto value = Folders::root(x);", ""},
        {"return Folders::root(x)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classDefinedOn(QString::fromUtf8(c.line)).toStdString(), c.owner) << c.line;
}

// A file's definitions with the namespaces they sit in (opened and closed at the first column).
QStringList classesDefinedIn(const QString& text)
{
    static const QRegularExpression opening(R"(^namespace\s*([\w:]*)\s*\{)");
    static const QRegularExpression closing(R"(^\}\s*//\s*namespace)");
    QStringList namespaces;
    QStringList classes;
    for (const QString& line : text.split('\n')) {
        if (const auto open = opening.match(line); open.hasMatch() && !line.contains('}')) {
            namespaces << open.captured(1);
        } else if (closing.match(line).hasMatch() && !namespaces.isEmpty()) {
            namespaces.removeLast();
        } else if (const QString owner = classDefinedOn(line); !owner.isEmpty()) {
            QStringList qualified = namespaces;
            qualified.removeAll(QString());
            classes << (qualified << owner).join("::");
        }
    }
    return classes;
}

TEST(SourceLayout, TheScanTellsClassesOfOneNameInTwoNamespacesApart)
{
    const QString text = "namespace sorv::social {\nvoid Failure::say()\n{\n}\n} // namespace sorv::social\n"
                         "namespace sorv {\nnamespace {\nint helper(int x)\n{\n}\n} // namespace\n"
                         "std::string Failure::describe() const\n} // namespace sorv\n";
    EXPECT_EQ(classesDefinedIn(text), (QStringList{"sorv::social::Failure", "sorv::Failure"}));
}

TEST(SourceLayout, EveryClassIsDefinedInOneSourceFile)
{
    QMap<QString, QSet<QString>> filesOf;
    for (const QString& path : filesUnder(sourceDir(), {"*.cpp"})) {
        for (const QString& owner : classesDefinedIn(textOf(path)))
            filesOf[owner].insert(relative(path));
    }
    ASSERT_FALSE(filesOf.isEmpty()) << "no definitions found under " << sourceDir().toStdString();
    QStringList spread;
    for (auto it = filesOf.cbegin(); it != filesOf.cend(); ++it) {
        if (it.value().size() > 1) {
            QStringList files = it.value().values();
            files.sort();
            spread << it.key() + " (" + files.join(", ") + ")";
        }
    }
    EXPECT_TRUE(spread.isEmpty()) << "defined in more than one source file:\n  "
                                  << spread.join("\n  ").toStdString();
}

// The QObject classes a header declares, in order: each Q_OBJECT belongs to the class opened last
// before it. Comments are left out, so a class named in one does not count.
QStringList qobjectClassesIn(QString text)
{
    static const QRegularExpression comment(R"(//[^\n]*|/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression opening(
        R"(\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^{;()]*)?\{)");
    static const QRegularExpression qobject(R"(\bQ_OBJECT\b)");
    text.remove(comment);
    QList<std::pair<qsizetype, QString>> classes;
    for (auto it = opening.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        classes.append({match.capturedStart(), match.captured(1)});
    }
    QStringList found;
    for (auto it = qobject.globalMatch(text); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        QString owner;
        for (const auto& [start, name] : classes) {
            if (start < at)
                owner = name;
        }
        found << owner;
    }
    return found;
}

// A class name in snake case: a word starts at a capital after a small letter or digit, and at the
// last capital of a run followed by a small letter (QXShareSheet is qx_share_sheet).
QString snakeCase(const QString& name)
{
    static const QRegularExpression boundary(R"((?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z]))");
    return QString(name).replace(boundary, "_").toLower();
}

TEST(SourceLayout, TheHeaderScanFindsQObjectClassesAndTheirSnakeCaseNames)
{
    const struct {
        const char* text;
        QStringList classes;
    } cases[] = {
        {"class TopBarModel : public QObject {\n    Q_OBJECT\n};\n", {"TopBarModel"}},
        {"class A : public QObject {\n    Q_OBJECT\n};\nclass B final : public QQuickItem {\n    Q_OBJECT\n};\n",
         {"A", "B"}},
        {"struct Row {\n    int x;\n};\nclass Model : public QObject, private Helper<int> {\n    Q_OBJECT\n};\n",
         {"Model"}},
        {"class Gadget {\n    Q_GADGET\n};\n", {}},
        {"// class Old : public QObject { Q_OBJECT };\nclass New : public QObject {\n    Q_OBJECT\n};\n", {"New"}},
        {"class Item;\nclass View : public QObject {\n    Q_OBJECT\n    Item* item_;\n};\n", {"View"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qobjectClassesIn(QString::fromUtf8(c.text)), c.classes) << c.text;

    const std::pair<const char*, const char*> names[] = {
        {"TopBarModel", "top_bar_model"},
        {"QXShareSheetModel", "qx_share_sheet_model"},
        {"Lv2Host", "lv2_host"},
        {"SorvStore", "sorv_store"},
    };
    for (const auto& [name, snake] : names)
        EXPECT_EQ(snakeCase(name).toStdString(), snake);
}

TEST(SourceLayout, AHeaderDeclaresAtMostOneQObjectClassAndIsNamedAfterIt)
{
    QStringList crowded;
    QStringList misnamed;
    for (const QString& path : filesUnder(sourceDir(), {"*.h"})) {
        const QStringList classes = qobjectClassesIn(textOf(path));
        const QString base = QFileInfo(path).completeBaseName();
        if (classes.size() > 1)
            crowded << relative(path) + " (" + classes.join(", ") + ")";
        else if (classes.size() == 1 && snakeCase(classes.front()) != base)
            misnamed << relative(path) + " (" + classes.front() + ", so " + snakeCase(classes.front()) + ".h)";
    }
    EXPECT_TRUE(crowded.isEmpty()) << "headers with several QObject classes:\n  " << crowded.join("\n  ").toStdString();
    EXPECT_TRUE(misnamed.isEmpty()) << "headers not named after their QObject class:\n  "
                                    << misnamed.join("\n  ").toStdString();
}

TEST(SourceLayout, MembersAreNamedWithATrailingUnderscore)
{
    static const QRegularExpression prefixed(R"(\bm_[a-z]\w*)");
    QStringList found;
    for (const QString& path : filesUnder(sourceDir(), {"*.h", "*.cpp"})) {
        const auto match = prefixed.match(textOf(path));
        if (match.hasMatch())
            found << relative(path) + ": " + match.captured();
    }
    EXPECT_TRUE(found.isEmpty()) << "members named m_x:\n  " << found.join("\n  ").toStdString();
}

} // namespace
