// Feeds arbitrary bytes to the "meta.json" reader the store's load uses, with a folder identity
// for texts without one. Whatever it accepts must write back and read back to the same sketch.
#include "store/sorv_recording.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const QUuid folderID = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8273-948596A7B8C9"));
    auto sketch = sorv::SorvRecording::decode(text, folderID);
    if (!sketch)
        return 0;
    auto encoded = sketch->encode();
    if (!encoded) {
        std::fprintf(stderr, "decoded sketch failed to encode: %s\n", encoded.error().describe().c_str());
        std::abort();
    }
    auto again = sorv::SorvRecording::decode(*encoded);
    if (!again || !(*again == *sketch)) {
        std::fprintf(stderr, "meta.json round trip changed the sketch:\n%s\n", encoded->c_str());
        std::abort();
    }
    return 0;
}
