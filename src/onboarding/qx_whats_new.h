#pragma once

// Release notes: one release's items, and how versions compare.

#include <QString>
#include <QUrl>
#include <QUuid>

#include <vector>

namespace sorv::QXWhatsNew {

struct Item {
    enum class Kind { new_, better, fixed };
    QUuid id; // fresh for every item built; never stored
    Kind kind = Kind::new_;
    QString text;
    friend bool operator==(const Item&, const Item&) = default;
};

// Identified by its version string.
struct Release {
    QString version;
    QString date;
    QString headline;
    std::vector<Item> items;
    QUrl link; // empty when the release has no page
    QString linkLabel;
    friend bool operator==(const Release&, const Release&) = default;
};

struct ItemText {
    Item::Kind kind;
    QString text;
};
// A release whose items get fresh ids; a link that doesn't parse as an absolute URL is left out.
Release release(QString version, QString date, QString headline, const std::vector<ItemText>& items,
                const QString& link, QString linkLabel);

// The running app's version, "0" when the application has none.
QString appVersion();

// True when `a` is strictly older than `b`: dotted numbers compared place by place, a missing
// place or a piece that is not a number counting as 0.
bool isOlder(const QString& a, const QString& b);

} // namespace sorv::QXWhatsNew
