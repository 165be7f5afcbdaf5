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
    o["createdAt"] = jsonDate(createdAt);
    o["updatedAt"] = jsonDate(updatedAt);
    o["sourceModified"] = jsonDate(sourceModified);
    return o;
}

SuiteItem SuiteItem::fromJson(const Json& object)
{
    expectObject(object, "suite item");
    SuiteItem item;
    item.id = decodeQString(requiredField(object, "id"), "id");
    item.sourceApp = decodeQString(requiredField(object, "sourceApp"), "sourceApp");
    item.sourceId = decodeQString(requiredField(object, "sourceId"), "sourceId");
    item.name = decodeQString(requiredField(object, "name"), "name");
    item.durationSec = decodeDouble(requiredField(object, "durationSec"), "durationSec");
    item.sampleRate = decodeDouble(requiredField(object, "sampleRate"), "sampleRate");
    item.createdAt = decodeDate(requiredField(object, "createdAt"), "createdAt");
    item.updatedAt = decodeDate(requiredField(object, "updatedAt"), "updatedAt");
    item.sourceModified = decodeDate(requiredField(object, "sourceModified"), "sourceModified");
    return item;
}

FileResult<SuiteItem> SuiteItem::decode(std::string_view text)
{
    auto parsed = parseJson(text);
    if (!parsed)
        return parsed.error();
    try {
        return fromJson(*parsed);
    } catch (const std::exception& e) {
        return FileError::plain(std::string("suite.json: ") + e.what());
    }
}

} // namespace sorv
