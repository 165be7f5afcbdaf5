// A list applied row by row: a view's mirror, kept only from the model's signals, ends equal to
// the new list, with no reset and no more changes than the rows that changed.

#include "kit/keyed_rows_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Feeds KeyedRowsModel one list and then another, and compares the signals it sends with the least
// work that turns the first into the second. Rows are maps matched by their "id" value, so a row
// with the same id and another value is a change, not a removal and an insert. Mirror replays the
// signals on its own copy, which matches the model only if their indices and order are right. A
// further test covers lookup by index.
QVariantMap row(const QString& id, int value = 0)
{
    return {{"id", id}, {"value", value}};
}

QVariantList rows(std::initializer_list<QVariantMap> maps)
{
    QVariantList list;
    for (const QVariantMap& m : maps)
        list.append(m);
    return list;
}

// What a view knows: rebuilt only from inserts, removals, moves and changes.
struct Mirror {
    QVariantList seen;
    // Inserts, removals and changes count rows, not signals, so a signal for three rows adds
    // three; moves and resets count signals.
    int inserts = 0, removals = 0, moves = 0, changes = 0, resets = 0;

    explicit Mirror(KeyedRowsModel& model)
    {
        // Reads the model while the signal is being delivered, so each signal must be sent when
        // the model's rows already match it.
        auto at = [&model](int i) { return model.data(model.index(i), KeyedRowsModel::RowRole); };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this, at](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i, ++inserts)
                seen.insert(i, at(i));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            // From last to first, so a removal does not shift the rows still to be removed.
            for (int i = last; i >= first; --i, ++removals)
                seen.removeAt(i);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             // Qt gives the destination as a row number from before the move, so a
                             // move down lands one lower: row 0 moved to 3 ends at index 2. This
                             // handles one row per move.
                             seen.move(from, to > from ? to - 1 : to);
                             ++moves;
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this, at](const QModelIndex& first, const QModelIndex& last) {
                             for (int i = first.row(); i <= last.row(); ++i, ++changes)
                                 seen[i] = at(i);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this, &model] {
            seen = model.rows();
            ++resets;
        });
    }
};

} // namespace

TEST(KeyedRowsModel, AppliesANewListRowByRow)
{
    struct Case {
        const char* what;
        QVariantList from, to;
        int inserts, removals, moves, changes, resets;
    };
    const QVariantMap a = row("a"), b = row("b"), c = row("c"), d = row("d");
    // Reordering to c, a, b takes one move, since a and b keep their order. In "all at once" b
    // goes, d arrives, and c both moves and changes. Repeated ids cannot be matched, so the model
    // resets.
    const Case cases[] = {
        {"filled", {}, rows({a, b, c}), 3, 0, 0, 0, 0},
        {"one gone", rows({a, b, c}), rows({a, c}), 0, 1, 0, 0, 0},
        {"one new in the middle", rows({a, c}), rows({a, d, c}), 1, 0, 0, 0, 0},
        {"reordered", rows({a, b, c}), rows({c, a, b}), 0, 0, 1, 0, 0},
        {"one value changed", rows({a, b, c}), rows({a, row("b", 7), c}), 0, 0, 0, 1, 0},
        {"all at once", rows({a, b, c}), rows({row("c", 1), d, a}), 1, 1, 1, 1, 0},
        {"emptied", rows({a, b}), {}, 0, 2, 0, 0, 0},
        {"repeated identities", rows({a}), rows({a, row("a", 2)}), 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        KeyedRowsModel model(QStringLiteral("id"));
        // Checks the model's signals and indices against Qt's model rules and aborts on a breach.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(c.from);
        // Connected after the first fill so that those inserts are not counted; the copy is
        // therefore seeded by hand.
        Mirror view(model);
        view.seen = model.rows();
        int counts = 0;
        QObject::connect(&model, &KeyedRowsModel::countChanged, [&] { ++counts; });

        model.setRows(c.to);

        EXPECT_EQ(model.rows(), c.to) << c.what;
        EXPECT_EQ(view.seen, c.to) << c.what;
        EXPECT_EQ(view.inserts, c.inserts) << c.what;
        EXPECT_EQ(view.removals, c.removals) << c.what;
        EXPECT_EQ(view.moves, c.moves) << c.what;
        EXPECT_EQ(view.changes, c.changes) << c.what;
        EXPECT_EQ(view.resets, c.resets) << c.what;
        // Follows the size, not the traffic: "all at once" inserts and removes a row but stays at
        // three, so no signal is due.
        EXPECT_EQ(counts, c.from.size() != c.to.size() ? 1 : 0) << c.what;
    }
}

TEST(KeyedRowsModel, GivesARowAndItsIdentityByIndexAndNothingOutside)
{
    KeyedRowsModel model(QStringLiteral("id"));
    model.setRows(rows({row("a", 1), row("b", 2)}));
    EXPECT_EQ(model.get(1).value("value").toInt(), 2);
    EXPECT_TRUE(model.get(2).isEmpty());
    EXPECT_TRUE(model.get(-1).isEmpty());
    EXPECT_EQ(model.identityAt(1), "b");
    EXPECT_EQ(model.identityAt(2), "");
    EXPECT_EQ(model.identityAt(-1), "");
    EXPECT_EQ(model.roleNames().value(KeyedRowsModel::RowRole), QByteArray("modelData"));
}
