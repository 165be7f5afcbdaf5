// Feeds arbitrary bytes to the "meta.json" readers, with a folder identity for texts without
// one: the strict reader, and the salvaging one the store's load uses. Whatever the strict one
// accepts must write back and read back to the same sketch; whatever the salvaging one makes of
// any text must be a sketch the store can write, which the salvaging reader reads back unchanged
// with nothing left to repair (and the strict one too, unless it kept a value that isn't JSON).
#include "platform/files/json_raw_text.h"
#include "store/model/sorv_recording.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool holdsRawText(const sorv::SorvRecording& sketch)
{
    for (const sorv::Json& value : sketch.otherFields)
        if (sorv::rawJsonText(value))
            return true;
    return false;
}

void checkWritesAndReadsBack(const sorv::SorvRecording& sketch, const char* what, bool salvaged)
{
    auto encoded = sketch.encode();
    if (!encoded) {
        std::fprintf(stderr, "%s sketch failed to encode: %s\n", what, encoded.error().describe().c_str());
        std::abort();
    }
    if (salvaged) {
        const sorv::SalvagedSketch read = sorv::SorvRecording::salvage(*encoded, {});
        if (!(read.recording == sketch) || !read.unread.empty() || read.damaged || read.filledIn) {
            std::fprintf(stderr, "%s sketch changed through a round trip:\n%s\n", what, encoded->c_str());
            std::abort();
        }
        if (holdsRawText(sketch))
            return;
    }
    auto again = sorv::SorvRecording::decode(*encoded);
    if (!again || !(*again == sketch)) {
        std::fprintf(stderr, "%s sketch changed through a strict round trip:\n%s\n", what, encoded->c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const QUuid folderID = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8273-948596A7B8C9"));
    if (auto sketch = sorv::SorvRecording::decode(text, folderID))
        checkWritesAndReadsBack(*sketch, "a decoded", false);
    const sorv::SalvagedSketch salvaged = sorv::SorvRecording::salvage(text, folderID);
    checkWritesAndReadsBack(salvaged.recording, "a salvaged", true);
    if (!sorv::SorvRecording::plausibleSampleRate(salvaged.recording.sampleRate)) {
        std::fprintf(stderr, "a salvaged sketch kept a rate of %f Hz\n", salvaged.recording.sampleRate);
        std::abort();
    }
    return 0;
}
