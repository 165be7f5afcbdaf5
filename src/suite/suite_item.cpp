/*
 * Converts a pool item to and from the JSON object kept in its "suite.json"; toJson and fromJson
 * must agree on the nine member names.
 */
#include "suite/suite_item.h"

namespace sorv {

Json SuiteItem::toJson() const
{
    Json o = Json::object();
    o["id"] = jsonString(id);
    o["sourceApp"] = jsonString(sourceApp);
    o["sourceId"] = jsonString(sourceId);
    o["name"] = jsonString(name);
    o["durationSec"] = jsonDouble(durationSec);
    o["sampleRate"] = jsonDouble(sampleRate);
    // These dates go through jsonDate, not through the registry's text form, so the two files'
    // dates are not interchangeable.
    o["createdAt"] = jsonDate(createdAt);
    o["updatedAt"] = jsonDate(updatedAt);
    o["sourceModified"] = jsonDate(sourceModified);
    return o;
}

SuiteItem SuiteItem::fromJson(const Json& object)
{
    expectObject(object, "suite item");
    // audioPath and peaksURL keep their empty defaults, so a decoded item equals one in memory
    // only if that one has neither set.
    SuiteItem item;
    item.id = decodeField(object, "id", decodeQString);
    item.sourceApp = decodeField(object, "sourceApp", decodeQString);
    item.sourceId = decodeField(object, "sourceId", decodeQString);
    item.name = decodeField(object, "name", decodeQString);
    item.durationSec = decodeField(object, "durationSec", decodeDouble);
    item.sampleRate = decodeField(object, "sampleRate", decodeDouble);
    item.createdAt = decodeField(object, "createdAt", decodeDate);
    item.updatedAt = decodeField(object, "updatedAt", decodeDate);
    item.sourceModified = decodeField(object, "sourceModified", decodeDate);
    return item;
}

FileResult<SuiteItem> SuiteItem::decode(std::string_view text)
{
    return decodeJsonFile<SuiteItem>(text, "suite.json", &SuiteItem::fromJson);
}

} // namespace sorv
