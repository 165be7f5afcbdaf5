// The source tree keeps the house layout a reader relies on: a class's member functions are all
// defined in one source file (its own), a header declares at most one Qt Quick item, and members
// are named one way (`name_`).

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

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

TEST(SourceLayout, NoHeaderDeclaresMoreThanOneQtQuickItem)
{
    static const QRegularExpression quickItem(R"(public\s+QQuick(?:Painted)?Item\b)");
    QStringList crowded;
    for (const QString& path : filesUnder(sourceDir(), {"*.h"})) {
        int count = 0;
        for (auto it = quickItem.globalMatch(textOf(path)); it.hasNext(); it.next())
            ++count;
        if (count > 1)
            crowded << relative(path) + " (" + QString::number(count) + ")";
    }
    EXPECT_TRUE(crowded.isEmpty()) << "headers with several Qt Quick items:\n  " << crowded.join("\n  ").toStdString();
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
