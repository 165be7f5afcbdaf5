// J: a name that looks like markup, from a file the user imports, is shown as the characters it
// is wherever it appears (the import picker, the library, the recording screen), never as a huge
// heading, a line break or a hidden tag.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "support/qml_items.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QQuickItem>

using namespace sorv;
using namespace sorv::test;

namespace {

const QString kMarkup = QStringLiteral("<h1><font color=red size=7>HUGE RED<br>b");

// Every visible text item at or below `item` whose text holds `part`.
QList<QQuickItem*> textsHolding(QQuickItem* item, const QString& part)
{
    return visibleItemsWhere(item, [&](const QQuickItem* at) {
        return at->inherits("QQuickText") && at->property("text").toString().contains(part);
    });
}

// The name shows somewhere on screen, and everywhere as plain text on one line, as wide as its
// characters are.
void expectShownAsCharacters(JourneyApp& app, const char* where)
{
    const QList<QQuickItem*> texts = textsHolding(app.window()->contentItem(), QStringLiteral("HUGE RED"));
    ASSERT_FALSE(texts.isEmpty()) << where << ": the name shows nowhere";
    for (QQuickItem* text : texts) {
        SCOPED_TRACE(std::string(where) + ": " + text->property("text").toString().toStdString());
        EXPECT_EQ(text->property("textFormat").toInt(), 0) << "not Text.PlainText";
        EXPECT_EQ(text->property("lineCount").toInt(), 1);
        // The tags take room as characters; as markup the line would be "HUGE RED" alone.
        const QFontMetricsF metrics(text->property("font").value<QFont>());
        if (text->property("elide").toInt() == 0 && text->property("wrapMode").toInt() == 0) {
            EXPECT_GT(text->property("contentWidth").toReal(), metrics.horizontalAdvance(QStringLiteral("<h1><font")));
        }
        EXPECT_LT(text->property("contentHeight").toReal(), 3 * metrics.height()) << "a heading";
    }
}

} // namespace

TEST(Journey, NamesAsText)
{
    TempDir files;
    ASSERT_EQ(makeToneFiles(files.path(), kMarkup, {"wav"}).size(), 1) << "ffmpeg made no tone file";
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    ASSERT_NO_FATAL_FAILURE(importThroughThePicker(app, files.path(), 1, [&] {
        expectShownAsCharacters(app, "the import picker");
        EXPECT_TRUE(app.screenshot(QStringLiteral("names-as-text-picker")));
    }));
    const QUuid id = sketchNamed(app, kMarkup + "-wav");
    ASSERT_FALSE(id.isNull()) << "the file came in under another name";

    ASSERT_TRUE(app.waitFor([&] { return rowOf(app, id) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(expectShownAsCharacters(app, "the library"));
    EXPECT_TRUE(app.screenshot(QStringLiteral("names-as-text-library")));

    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    QQuickItem* title = app.waitForItem("titleField");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), kMarkup + "-wav");
    EXPECT_TRUE(app.screenshot(QStringLiteral("names-as-text-recording")));
    app.quit();
}
